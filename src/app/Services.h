#pragma once
// The outside services of a game run: the HTTP client that asks the report
// server, and the ad network behind the ad SDK. Both are set up from the
// services configuration before the first scene and taken down before the
// engine.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/ServicesConfig.h"
#include "host/Engine.h"
#include "host/ads/LocalAdNetwork.h"
#include "host/http/HttpClient.h"

namespace bt {

class GameServices {
public:
    // Starts the HTTP client and the ad network and hands the ad controller
    // its configuration.
    GameServices(Engine& engine, const ServicesConfig& config);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    HttpClient& Http() { return *m_http; }
    adsdk::LocalAdNetwork& Ads() { return *m_ads; }

private:
    Engine& m_engine;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<adsdk::LocalAdNetwork> m_ads;
};

// "adsShown" ({"rewarded": n, "interstitial": n, "banner": n}), "rewardsGranted"
// and "reportRequests" (GETs sent to the report server); zeros in a run
// without the services.
void WriteAdsSummary(Engine& engine, nlohmann::json& j);

}  // namespace bt
