#include "host/http/ReportServer.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace bt {

namespace {

constexpr const char* HOST = "127.0.0.1";

}  // namespace

struct ReportServer::Impl {
    ReportServerOptions options;
    LogLine log;
    std::mutex logMutex;  // handlers run on several server threads
    httplib::Server server;
    std::thread listener;
    int port = 0;
    bool running = false;
    std::atomic<bool> listenerDone{false};

    void Answer(const httplib::Request& req, httplib::Response& res, bool timer) {
        const bool banner = !timer && req.get_header_value(ASK_HEADER) == ASK_BANNER;
        const std::string& text =
            timer ? options.timerReply : (banner && options.bannerReply ? *options.bannerReply : options.switchReply);
        res.set_content(text, "text/plain");
        Log(req, banner, 200, text);
    }

    void Log(const httplib::Request& req, bool banner, int status, const std::string& text) {
        if (!log) return;
        std::string line = req.method + " " + req.path;
        if (banner) line += " [banner]";
        line += " -> " + std::to_string(status);
        if (status == 200) line += " \"" + text + "\"";
        std::lock_guard lock(logMutex);
        log(line);
    }
};

ReportServer::ReportServer(ReportServerOptions options, LogLine log) : m_impl(std::make_unique<Impl>()) {
    m_impl->options = std::move(options);
    m_impl->log = std::move(log);
    Impl& m = *m_impl;
    m.server.Get(TIMER_PATH, [&m](const httplib::Request& req, httplib::Response& res) { m.Answer(req, res, true); });
    m.server.Get(SWITCH_PATH, [&m](const httplib::Request& req, httplib::Response& res) { m.Answer(req, res, false); });
    // Reuse an address in TIME_WAIT, but never share a port: the library's
    // default also sets SO_REUSEPORT, so a second server on a taken port
    // would start and split the requests with the first one.
    m.server.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // One request per connection: an idle kept-alive connection would hold
    // Stop() up for the keep-alive timeout.
    m.server.set_keep_alive_max_count(1);
    // Everything else: 404, logged like the rest.
    m.server.set_error_handler([&m](const httplib::Request& req, httplib::Response& res) {
        m.Log(req, false, res.status, "");
    });
}

ReportServer::~ReportServer() { Stop(); }

std::string ReportServer::Start() {
    Impl& m = *m_impl;
    if (m.running) return "the report server is already running";
    if (m.options.port < 0 || m.options.port > 65535) return "bad port " + std::to_string(m.options.port);
    if (m.options.port == 0) {
        m.port = m.server.bind_to_any_port(HOST);
        if (m.port <= 0) return std::string("could not listen on ") + HOST;
    } else {
        if (!m.server.bind_to_port(HOST, m.options.port))
            return std::string("could not listen on ") + HOST + ":" + std::to_string(m.options.port) +
                   " (port taken?)";
        m.port = m.options.port;
    }
    m.listenerDone = false;
    m.listener = std::thread([&m] {
        m.server.listen_after_bind();
        m.listenerDone = true;
    });
    // stop() is lost on a server whose loop has not begun yet, so Start only
    // returns once it runs.
    while (!m.server.is_running() && !m.listenerDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m.server.is_running()) {
        m.listener.join();
        m.port = 0;
        return std::string("could not listen on ") + HOST;
    }
    m.running = true;
    return "";
}

void ReportServer::Stop() {
    Impl& m = *m_impl;
    if (!m.running) return;
    m.server.stop();
    m.listener.join();  // also waits for the handlers still running
    m.running = false;
    m.port = 0;
}

bool ReportServer::Running() const { return m_impl->running; }
int ReportServer::Port() const { return m_impl->port; }
std::string ReportServer::BaseUrl() const { return std::string("http://") + HOST + ":" + std::to_string(m_impl->port); }
const ReportServerOptions& ReportServer::Options() const { return m_impl->options; }

}  // namespace bt
