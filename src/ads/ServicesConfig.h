#pragma once
// The outside services of a run: the report server, the ad mode and
// placements, the HTTP timeouts and the local ad network's behaviour. Read
// from "services.json" in the config folder (written with the defaults when
// it is missing), then overridden from the command line with KEY=VALUE.
//
//   {
//     "reportServer": "",           // "HOST:PORT" of the report server, "" for none
//     "PackageType": 1,             // 0 no ads, 1 banner when the switch says so, 2 banner at level start
//     "videoId": "945000001",       // placement ids, nine digits each
//     "chaPingId": "945000002",
//     "bannerId": "945000003",
//     "userIdPrefix": "201900001",  // nine digits; each video load appends a random 1..9999
//     "http": { "connectTimeoutSeconds": 3, "totalTimeoutSeconds": 5 },
//     "adNetwork": { "rewardedLoadSeconds": 1.5, "interstitialLoadSeconds": 1, "bannerLoadSeconds": 1,
//                    "loadFailureRate": 0, "noFillRate": 0, "renderFailureRate": 0,
//                    "videoSeconds": 5, "closeAfterSeconds": 2 }
//   }
//
// Every key is checked: an unknown key, a wrong type or a value out of range
// is one error line naming the file (or the option) and the key.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/FileSystem.h"
#include "host/ads/LocalAdNetwork.h"
#include "host/http/HttpClient.h"

namespace bt {

struct ServicesConfig {
    static constexpr const char* FILE_NAME = "services.json";

    // Host and port of the report server; an empty host means none (no
    // request is sent).
    std::string reportHost;
    uint16_t reportPort = 0;
    int32_t PackageType = 1;
    std::string videoId = "945000001";
    std::string chaPingId = "945000002";
    std::string bannerId = "945000003";
    std::string userIdPrefix = "201900001";
    HttpOptions http;
    adsdk::LocalAdNetworkOptions adNetwork;

    bool HasReportServer() const { return !reportHost.empty(); }
    // "http://HOST:PORT" + path; "" without a report server.
    std::string ReportUrl(std::string_view path) const;

    // Reads <configDir>/services.json, writing it with the defaults first when
    // it does not exist. "" or one error line; a file that cannot be read or
    // parsed is left as it is.
    std::string Load(FileSystem& fs, const Path& configDir);
    // Applies "KEY=VALUE" (KEY as in the file, nested keys with a dot:
    // "adNetwork.videoSeconds=2"); "" or the error line.
    std::string Override(std::string_view assignment);
    // Sets the report server from "HOST:PORT" (or "" for none); "" or the error.
    std::string SetReportServer(std::string_view hostPort, std::string_view what);

    // The file's text for these values.
    std::string ToJson() const;
};

}  // namespace bt
