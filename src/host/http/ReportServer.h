#pragma once
// The reference report server, for local play and tests: answers the game's
// two questions over plain HTTP on 127.0.0.1.
//
//   GET /yunying/qufumanage/qovrittime.php  -> the timer text (seconds, e.g. "20")
//   GET /yunying/qufumanage/qovrit.php      -> the switch text (e.g. "0")
//
// The switch address is asked twice by the game: for the forced video and
// for the banner. The banner question carries the header "X-Ask: banner";
// when a banner text is set, that question is answered with it, otherwise
// with the switch text like the other one. Any other path answers 404.
//
// Each request is reported as one line, e.g.
//   GET /yunying/qufumanage/qovrit.php [banner] -> 200 "1"
// to the callback given, called on a server thread, one line at a time.
// The program's command is
//   blocktide report-server --port P [--timer SECONDS] [--switch TEXT] [--banner TEXT]

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bt {

struct ReportServerOptions {
    int port = 0;                    // 0: any free port (see Port())
    std::string timerReply = "20";   // the timer address's answer
    std::string switchReply = "0";   // the switch address's answer
    std::optional<std::string> bannerReply;  // the banner question's answer, when set
};

class ReportServer {
public:
    static constexpr const char* TIMER_PATH = "/yunying/qufumanage/qovrittime.php";
    static constexpr const char* SWITCH_PATH = "/yunying/qufumanage/qovrit.php";
    static constexpr const char* ASK_HEADER = "X-Ask";
    static constexpr const char* ASK_BANNER = "banner";

    using LogLine = std::function<void(const std::string& line)>;

    explicit ReportServer(ReportServerOptions options, LogLine log = {});
    ~ReportServer();  // stops it
    ReportServer(const ReportServer&) = delete;
    ReportServer& operator=(const ReportServer&) = delete;

    // Binds 127.0.0.1 and starts listening on a thread of its own; "" or why
    // not (the port is taken, already started). Requests are answered once
    // this returns "".
    std::string Start();
    // Stops listening and joins the listener; nothing is logged after it.
    void Stop();
    bool Running() const;
    // The port listened on (the chosen one when the options said 0); 0
    // when not running.
    int Port() const;
    // "http://127.0.0.1:P"
    std::string BaseUrl() const;

    const ReportServerOptions& Options() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace bt
