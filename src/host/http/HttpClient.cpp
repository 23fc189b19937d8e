#include "host/http/HttpClient.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "host/Engine.h"

namespace bt {

namespace {

using Clock = std::chrono::steady_clock;

HttpClient* g_current = nullptr;

// How often the watchdog repeats stop() on a request past its deadline: a
// stop that lands while the socket is being opened does nothing, so it is
// tried again until the request has ended.
constexpr auto STOP_RETRY = std::chrono::milliseconds(20);

struct ParsedUrl {
    std::string host;
    int port = 80;
    std::string path = "/";
};

// "http://host[:port][/path]"; the path keeps its query. "" or why not.
std::string ParseUrl(std::string_view url, ParsedUrl& out) {
    constexpr std::string_view SCHEME = "http://";
    if (url.substr(0, SCHEME.size()) != SCHEME) return "not an http:// address: \"" + std::string(url) + "\"";
    std::string_view rest = url.substr(SCHEME.size());
    const size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    out.path = slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(slash));
    std::string_view host = authority;
    const size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        const std::string_view digits = authority.substr(colon + 1);
        int port = 0;
        bool good = !digits.empty() && digits.size() <= 5;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                good = false;
                break;
            }
            port = port * 10 + (c - '0');
        }
        if (!good || port < 1 || port > 65535) return "bad port in \"" + std::string(url) + "\"";
        out.port = port;
    }
    if (host.empty()) return "no host in \"" + std::string(url) + "\"";
    for (char c : host) {
        if (c <= ' ' || c == '@' || c == '[' || c == ']' || c == '?' || c == '#' || c == '\x7f')
            return "bad host in \"" + std::string(url) + "\"";
    }
    for (char c : out.path) {
        if (c <= ' ' || c == '\x7f') return "bad path in \"" + std::string(url) + "\"";
    }
    out.host = std::string(host);
    return "";
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g s", s);
    return buf;
}

std::string DescribeError(httplib::Error e, const ParsedUrl& url) {
    const std::string where = url.host + ":" + std::to_string(url.port);
    switch (e) {
        case httplib::Error::Connection: return "could not connect to " + where;
        case httplib::Error::ConnectionTimeout: return "no connection to " + where + " within the connect timeout";
        case httplib::Error::Read:
            return "no valid reply from " + where + " (connection closed or reset, or not HTTP)";
        case httplib::Error::Write: return "could not send the request to " + where;
        default: return "request to " + where + " failed (" + httplib::to_string(e) + ")";
    }
}

// What the client, its workers and the completions already posted share; it
// lives as long as the last of them.
struct Shared {
    std::atomic<bool> alive{true};  // false once the client is being destroyed
    std::atomic<int> inFlight{0};
};

// One request from Get until its completion ran or was dropped. Whichever way
// it ends (run, dropped with its owner, dropped with the client, dropped with
// the engine's queue), the request stops counting as in flight exactly once.
struct Delivery {
    std::shared_ptr<Shared> shared;
    std::function<void(const HttpResult&)> done;
    HttpResult result;
    bool counted = true;

    Delivery(std::shared_ptr<Shared> s, std::function<void(const HttpResult&)> d)
        : shared(std::move(s)), done(std::move(d)) {
        shared->inFlight.fetch_add(1);
    }
    ~Delivery() { Finish(); }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    void Finish() {
        if (!counted) return;
        counted = false;
        shared->inFlight.fetch_sub(1);
    }
};

struct Job {
    ParsedUrl url;
    HttpHeaders headers;
    Handle<Object> owner;  // carried to PostToMainThread, never read here
    std::shared_ptr<Delivery> delivery;
};

}  // namespace

struct HttpClient::Impl {
    Engine& engine;
    HttpOptions options;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    uint64_t requests = 0;  // main thread only

    // A worker's request now running, seen by the watchdog and the destructor.
    struct Slot {
        httplib::Client* client = nullptr;  // set while a request runs
        Clock::time_point deadline;
        bool timedOut = false;  // the watchdog stopped it
    };

    std::mutex mutex;  // guards everything below
    std::condition_variable jobReady;
    std::condition_variable watch;
    std::deque<Job> queue;
    std::vector<Slot> slots;
    bool stopping = false;      // workers leave
    bool watchdogExit = false;  // the watchdog leaves (after the workers)
    std::vector<std::thread> workers;
    std::thread watchdog;

    Impl(Engine& e, HttpOptions o) : engine(e), options(o) {
        options.connectTimeoutSeconds = std::clamp(options.connectTimeoutSeconds, 0.1, 60.0);
        options.totalTimeoutSeconds = std::clamp(options.totalTimeoutSeconds, 0.1, 60.0);
        options.workers = std::clamp(options.workers, 1, 16);
    }

    // Threads start with the first request: a client that never asks
    // anything costs none.
    void StartThreads() {
        if (!workers.empty()) return;
        slots.resize(static_cast<size_t>(options.workers));
        for (int i = 0; i < options.workers; ++i) workers.emplace_back([this, i] { WorkerLoop(static_cast<size_t>(i)); });
        watchdog = std::thread([this] { WatchdogLoop(); });
    }

    void Post(Handle<Object> owner, std::shared_ptr<Delivery> d) {
        engine.PostToMainThread(owner, [d = std::move(d)] {
            d->Finish();
            if (d->shared->alive.load()) d->done(d->result);
        });
    }

    void WorkerLoop(size_t index) {
        std::unique_lock lock(mutex);
        for (;;) {
            jobReady.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            Job job = std::move(queue.front());
            queue.pop_front();
            const auto total = std::chrono::duration<double>(options.totalTimeoutSeconds);
            const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(total);
            httplib::Client client(job.url.host, job.url.port);
            Slot& slot = slots[index];
            slot.client = &client;
            slot.deadline = deadline;
            slot.timedOut = false;
            watch.notify_one();
            lock.unlock();

            Run(client, job, deadline);

            lock.lock();
            const bool timedOut = slot.timedOut;
            slot.client = nullptr;
            HttpResult& r = job.delivery->result;
            if (!r.ok && (timedOut || Clock::now() >= deadline)) {
                r.error = "no complete reply within " + Seconds(options.totalTimeoutSeconds);
            }
            lock.unlock();
            // Posted even when the client is going away, so the completion
            // and whatever it holds are dropped on the main thread.
            Post(job.owner, std::move(job.delivery));
            lock.lock();
        }
    }

    void Run(httplib::Client& client, Job& job, Clock::time_point deadline) {
        const auto connect = std::chrono::duration<double>(
            std::min(options.connectTimeoutSeconds, options.totalTimeoutSeconds));
        const auto total = std::chrono::duration<double>(options.totalTimeoutSeconds);
        // Each wait for the socket is bounded by the whole budget; the
        // watchdog ends a reply that keeps trickling in past the deadline.
        client.set_connection_timeout(std::chrono::duration_cast<std::chrono::microseconds>(connect));
        client.set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(total));
        client.set_write_timeout(std::chrono::duration_cast<std::chrono::microseconds>(total));
        client.set_keep_alive(false);

        httplib::Headers headers;
        for (const auto& [name, value] : job.headers) headers.emplace(name, value);

        HttpResult& r = job.delivery->result;
        std::string body;
        std::string reason;  // why the handlers below cut the reply off
        const size_t cap = options.maxBodyBytes;
        auto onResponse = [&](const httplib::Response& res) {
            r.status = res.status;
            if (res.status < 200 || res.status > 299) {
                reason = "HTTP status " + std::to_string(res.status);
                return false;
            }
            return true;
        };
        auto onContent = [&](const char* data, size_t n) {
            if (body.size() + n > cap) {
                reason = "reply longer than " + std::to_string(cap) + " bytes";
                return false;
            }
            if (Clock::now() >= deadline) return false;
            body.append(data, n);
            return true;
        };
        httplib::Result res = client.Get(job.url.path, headers, onResponse, onContent);
        if (res && reason.empty()) {
            r.status = res->status;
            if (r.status >= 200 && r.status <= 299) {
                r.ok = true;
                r.body = std::move(body);
                return;
            }
            reason = "HTTP status " + std::to_string(r.status);
        }
        r.ok = false;
        r.error = !reason.empty() ? reason : DescribeError(res.error(), job.url);
    }

    void WatchdogLoop() {
        std::unique_lock lock(mutex);
        while (!watchdogExit) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (Slot& s : slots) {
                if (s.client == nullptr) continue;
                if (now >= s.deadline) {
                    // Shuts the socket down under the worker's feet; its
                    // request returns at once with an error.
                    s.client->stop();
                    s.timedOut = true;
                    next = std::min(next, now + STOP_RETRY);
                } else {
                    next = std::min(next, s.deadline);
                }
            }
            if (next == Clock::time_point::max())
                watch.wait(lock);
            else
                watch.wait_until(lock, next);
        }
    }

    void Shutdown() {
        shared->alive.store(false);
        std::deque<Job> dropped;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            dropped.swap(queue);
            // Every running request is past its deadline now: the watchdog
            // stops it, and again until it has ended.
            for (Slot& s : slots) s.deadline = Clock::now();
        }
        jobReady.notify_all();
        watch.notify_all();
        dropped.clear();  // their completions never run
        for (std::thread& t : workers) t.join();
        {
            std::lock_guard lock(mutex);
            watchdogExit = true;
        }
        watch.notify_all();
        if (watchdog.joinable()) watchdog.join();
    }
};

HttpClient::HttpClient(Engine& engine, HttpOptions options) : m_impl(std::make_unique<Impl>(engine, options)) {}

HttpClient::~HttpClient() {
    if (g_current == this) g_current = nullptr;
    m_impl->Shutdown();
}

HttpClient* HttpClient::Current() { return g_current; }
void HttpClient::SetCurrent(HttpClient* client) { g_current = client; }

void HttpClient::Get(std::string_view url, Handle<Object> owner, std::function<void(const HttpResult&)> done) {
    Get(url, HttpHeaders{}, owner, std::move(done));
}

void HttpClient::Get(std::string_view url, const HttpHeaders& headers, Handle<Object> owner,
                     std::function<void(const HttpResult&)> done) {
    Impl& m = *m_impl;
    ++m.requests;
    auto delivery = std::make_shared<Delivery>(m.shared, std::move(done));
    ParsedUrl parsed;
    std::string err = ParseUrl(url, parsed);
    if (!err.empty()) {
        delivery->result.error = std::move(err);
        m.Post(owner, std::move(delivery));
        return;
    }
    {
        std::lock_guard lock(m.mutex);
        m.StartThreads();
        m.queue.push_back(Job{std::move(parsed), headers, owner, std::move(delivery)});
    }
    m.jobReady.notify_one();
}

uint64_t HttpClient::Requests() const { return m_impl->requests; }
int HttpClient::InFlight() const { return m_impl->shared->inFlight.load(); }
const HttpOptions& HttpClient::Options() const { return m_impl->options; }

}  // namespace bt
