#pragma once
// The HTTP client: plain-HTTP GET requests run on worker threads, so the
// frame never waits on the network. A finished request is handed back to the
// main thread at the start of a frame (the engine's background-work step) and
// dropped there if its owner is gone.
//
// Every request has a connect timeout and a total timeout; a reply body longer
// than the cap is an error (the services this talks to answer a handful of
// characters), and the body is read as text. Destroying the client abandons
// the requests in flight: it returns within the connect or total timeout at
// the latest and their completions never run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Handle.h"

namespace bt {

class Engine;

// Extra request headers as name and value pairs, e.g. {{"X-Ask", "banner"}}.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpOptions {
    double connectTimeoutSeconds = 3.0;  // 0.1 to 60
    double totalTimeoutSeconds = 5.0;    // 0.1 to 60: connect, send, wait and read together
    size_t maxBodyBytes = 64;            // a longer reply is an error
    int workers = 2;                     // requests that can be in flight at once (1 to 16)
};

// The outcome of one request, as the main thread sees it.
struct HttpResult {
    bool ok = false;      // a complete reply with a 2xx status and a body within the cap
    int status = 0;       // the HTTP status, 0 when none arrived
    std::string body;     // the reply text (at most maxBodyBytes), when ok
    std::string error;    // why it failed, for the log, when not ok
};

class HttpClient {
public:
    HttpClient(Engine& engine, HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client of the running game, or null (tests, tools).
    static HttpClient* Current();
    static void SetCurrent(HttpClient* client);

    // Starts a GET of url ("http://host:port/path"; no other scheme). `done`
    // runs on the main thread, in the background-work step of a later frame,
    // unless `owner` is gone by then. A url that cannot be parsed completes
    // with an error the same way (never inside this call). Main thread only.
    void Get(std::string_view url, Handle<Object> owner, std::function<void(const HttpResult&)> done);
    // The same, sending these headers with the request (the report server
    // tells its questions apart by one: see ReportServer.h).
    void Get(std::string_view url, const HttpHeaders& headers, Handle<Object> owner,
             std::function<void(const HttpResult&)> done);

    // Requests started so far (for the run summary).
    uint64_t Requests() const;
    // Requests started and not yet handed back.
    int InFlight() const;

    const HttpOptions& Options() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace bt
