// The HTTP client against loopback servers (the report server and servers
// that misbehave), delivered through a real engine's frames.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/TestEngine.h"
#include "host/Scene.h"
#include "host/http/FaultServer.h"
#include "host/http/HttpClient.h"
#include "host/http/ReportServer.h"

namespace bt {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Small timeouts keep the suite fast; the margins for "ended in time" are
// wide, as the tests may share two cores with other work.
HttpOptions FastOptions() {
    HttpOptions o;
    o.connectTimeoutSeconds = 0.3;
    o.totalTimeoutSeconds = 0.6;
    return o;
}
constexpr double MARGIN = 1.0;

// Lines the report server logged, collected from its threads.
struct LogSink {
    std::mutex mutex;
    std::vector<std::string> lines;
    ReportServer::LogLine Callback() {
        return [this](const std::string& l) {
            std::lock_guard lock(mutex);
            lines.push_back(l);
        };
    }
    size_t Count() {
        std::lock_guard lock(mutex);
        return lines.size();
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex);
        return lines;
    }
};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { owner = e.GetScene().CreateObject("asker"); }

    // Runs frames (with a short real sleep between) until `until` holds or
    // `limit` seconds have passed; true when it held.
    template <typename F>
    bool FramesUntil(F until, double limit = 5.0) {
        const Clock::time_point start = Clock::now();
        while (!until()) {
            if (SecondsSince(start) > limit) return false;
            e->RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // One request, waited for; the result and how long it took.
    struct Outcome {
        HttpResult result;
        double seconds = 0.0;
        bool delivered = false;
    };
    Outcome Ask(HttpClient& client, const std::string& url, const HttpHeaders& headers = {}) {
        Outcome out;
        const Clock::time_point start = Clock::now();
        client.Get(url, headers, owner, [&out](const HttpResult& r) {
            out.result = r;
            out.delivered = true;
        });
        EXPECT_FALSE(out.delivered) << "completed inside Get";
        out.delivered = FramesUntil([&] { return out.delivered; }, 10.0) && out.delivered;
        out.seconds = SecondsSince(start);
        return out;
    }

    test::TestEngine e;
    SceneObject* owner = nullptr;
};

// The report server's two addresses, the banner header with and without a
// banner text, a path it does not know, and the log line of each.
TEST_F(HttpTest, TheReportServerAnswersItsAddressesAndTheBannerQuestion) {
    struct Case {
        const char* path;
        bool askBanner;
        bool bannerSet;
        int status;
        const char* body;
        const char* line;
    };
    const Case cases[] = {
        {ReportServer::TIMER_PATH, false, false, 200, "20", "GET /yunying/qufumanage/qovrittime.php -> 200 \"20\""},
        {ReportServer::SWITCH_PATH, false, true, 200, "0", "GET /yunying/qufumanage/qovrit.php -> 200 \"0\""},
        {ReportServer::SWITCH_PATH, true, true, 200, "1", "GET /yunying/qufumanage/qovrit.php [banner] -> 200 \"1\""},
        // Without a banner text the banner question gets the switch text.
        {ReportServer::SWITCH_PATH, true, false, 200, "0", "GET /yunying/qufumanage/qovrit.php [banner] -> 200 \"0\""},
        {"/yunying/other.php", false, true, 404, "", "GET /yunying/other.php -> 404"},
    };
    HttpClient client(*e, FastOptions());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.askBanner ? " banner" : "") + (c.bannerSet ? " (banner set)" : ""));
        LogSink log;
        ReportServerOptions o;
        if (c.bannerSet) o.bannerReply = "1";
        ReportServer server(o, log.Callback());
        ASSERT_EQ(server.Start(), "");
        ASSERT_GT(server.Port(), 0);
        HttpHeaders headers;
        if (c.askBanner) headers.emplace_back(ReportServer::ASK_HEADER, ReportServer::ASK_BANNER);
        const Outcome out = Ask(client, server.BaseUrl() + c.path, headers);
        ASSERT_TRUE(out.delivered);
        EXPECT_EQ(out.result.status, c.status);
        EXPECT_EQ(out.result.ok, c.status == 200) << out.result.error;
        if (c.status == 200) {
            EXPECT_EQ(out.result.body, c.body);
            EXPECT_EQ(out.result.error, "");
        } else {
            EXPECT_NE(out.result.error.find(std::to_string(c.status)), std::string::npos) << out.result.error;
        }
        server.Stop();
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line});
    }
    EXPECT_EQ(client.Requests(), std::size(cases));
    EXPECT_EQ(client.InFlight(), 0);
}

TEST_F(HttpTest, AReportServerCannotTakeAPortInUseAndStopsCleanly) {
    ReportServerOptions o;
    o.timerReply = "45";
    ReportServer first(o);
    ASSERT_EQ(first.Start(), "");
    EXPECT_NE(first.Start(), "");  // already running
    ReportServerOptions same;
    same.port = first.Port();
    ReportServer second(same);
    EXPECT_NE(second.Start(), "");
    EXPECT_FALSE(second.Running());
    HttpClient client(*e, FastOptions());
    EXPECT_EQ(Ask(client, first.BaseUrl() + ReportServer::TIMER_PATH).result.body, "45");
    const std::string url = first.BaseUrl() + ReportServer::TIMER_PATH;
    first.Stop();
    EXPECT_FALSE(first.Running());
    const Outcome gone = Ask(client, url);
    EXPECT_FALSE(gone.result.ok);
}

// Every way a server can fail ends with ok=false, a reason, and within the
// timeouts; the reply is never half taken.
TEST_F(HttpTest, EveryServerFaultEndsInAnErrorWithinItsTimeout) {
    struct Case {
        test::Fault fault;
        const char* name;
        const char* errorPart;
        double atLeast;  // seconds the client must have waited
    };
    const HttpOptions opts = FastOptions();
    const Case cases[] = {
        {test::Fault::REFUSED, "refused", "could not connect", 0.0},
        {test::Fault::SILENT, "silent", "within 0.6 s", 0.5},
        {test::Fault::RESET, "reset", "no valid reply", 0.0},
        {test::Fault::GARBAGE, "garbage", "no valid reply", 0.0},
        {test::Fault::LONG_BODY, "long body", "reply longer than 64 bytes", 0.0},
        {test::Fault::TRICKLE_HEAD, "trickled headers", "within 0.6 s", 0.5},
        {test::Fault::TRICKLE_BODY, "trickled body", "within 0.6 s", 0.5},
    };
    HttpClient client(*e, opts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FaultServer server(c.fault);
        const Outcome out = Ask(client, server.Url("/yunying/qufumanage/qovrit.php"));
        ASSERT_TRUE(out.delivered);
        EXPECT_FALSE(out.result.ok);
        EXPECT_EQ(out.result.body, "");
        EXPECT_NE(out.result.error.find(c.errorPart), std::string::npos) << out.result.error;
        EXPECT_GE(out.seconds, c.atLeast);
        EXPECT_LT(out.seconds, opts.totalTimeoutSeconds + MARGIN);
    }
    EXPECT_EQ(client.InFlight(), 0);
}

TEST_F(HttpTest, AddressesThatAreNotPlainHttpCompleteWithAnErrorOnALaterFrame) {
    const char* urls[] = {
        "https://127.0.0.1/x", "ftp://127.0.0.1/", "http://", "http:///path", "http://127.0.0.1:0/",
        "http://127.0.0.1:99999/", "http://127.0.0.1:8a/", "http://a b/", "127.0.0.1:80/",
    };
    HttpClient client(*e, FastOptions());
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        const Outcome out = Ask(client, url);
        ASSERT_TRUE(out.delivered);
        EXPECT_FALSE(out.result.ok);
        EXPECT_EQ(out.result.status, 0);
        EXPECT_NE(out.result.error, "");
    }
    EXPECT_EQ(client.InFlight(), 0);
}

// Records the order of the frame's first steps around the completions.
struct StepRecorder : EngineSystem {
    std::vector<std::string>* events = nullptr;
    void DeliverBackgroundWork(float) override { events->push_back("services"); }
    void PollInput() override { events->push_back("input"); }
};

TEST_F(HttpTest, CompletionsRunOnTheMainThreadInTheFramesFirstStep) {
    LogSink log;
    ReportServer server({}, log.Callback());
    ASSERT_EQ(server.Start(), "");
    std::vector<std::string> events;
    StepRecorder rec;
    rec.events = &events;
    e->AddSystem(&rec, SystemSlot::SERVICES);
    HttpClient client(*e, FastOptions());
    const std::thread::id mainThread = std::this_thread::get_id();
    bool inFrame = false;
    int done = 0;
    for (int i = 0; i < 3; ++i) {
        client.Get(server.BaseUrl() + ReportServer::TIMER_PATH, owner, [&](const HttpResult& r) {
            EXPECT_TRUE(r.ok) << r.error;
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_TRUE(inFrame);
            events.push_back("done");
            ++done;
        });
    }
    EXPECT_EQ(client.InFlight(), 3);
    const Clock::time_point start = Clock::now();
    while (done < 3 && SecondsSince(start) < 5.0) {
        inFrame = true;
        e->RunFrame();
        inFrame = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    e->RemoveSystem(&rec);
    ASSERT_EQ(done, 3);
    EXPECT_EQ(client.InFlight(), 0);
    // Each completion ran before the services of its frame, so before
    // anything else of that frame.
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i] != "done") continue;
        EXPECT_TRUE(i == 0 || events[i - 1] == "input" || events[i - 1] == "done") << i;
    }
}

TEST_F(HttpTest, ACompletionWhoseOwnerIsGoneIsDroppedAndStopsCounting) {
    LogSink log;
    ReportServer server({}, log.Callback());
    ASSERT_EQ(server.Start(), "");
    HttpClient client(*e, FastOptions());
    bool ran = false;
    SceneObject* doomed = e.GetScene().CreateObject("doomed");
    client.Get(server.BaseUrl() + ReportServer::SWITCH_PATH, doomed, [&](const HttpResult&) { ran = true; });
    e.GetScene().DestroyImmediate(doomed);
    // The server answers; the frames then find no owner.
    ASSERT_TRUE(FramesUntil([&] { return log.Count() == 1 && client.InFlight() == 0; }));
    e.Frames(3);
    EXPECT_FALSE(ran);
    EXPECT_EQ(client.Requests(), 1u);
}

// No frame waits on the network: frames run at their own pace while a
// request hangs on a server that never answers.
TEST_F(HttpTest, FramesDoNotWaitForARequestInFlight) {
    test::FaultServer silent(test::Fault::SILENT);
    HttpClient client(*e, FastOptions());
    bool delivered = false;
    client.Get(silent.Url(), owner, [&](const HttpResult& r) {
        EXPECT_FALSE(r.ok);
        delivered = true;
    });
    double slowest = 0.0;
    int frames = 0;
    const Clock::time_point start = Clock::now();
    while (!delivered && SecondsSince(start) < 5.0) {
        const Clock::time_point f = Clock::now();
        e->RunFrame();
        slowest = std::max(slowest, SecondsSince(f));
        ++frames;
        if (!delivered) {
            EXPECT_EQ(client.InFlight(), 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(delivered);
    EXPECT_GT(frames, 20);
    EXPECT_LT(slowest, 0.05);
}

// Destroying the client abandons its requests: it returns quickly even with
// one hanging, and no completion of it ever runs, including one whose reply
// had already been handed to the engine.
TEST_F(HttpTest, DestroyingTheClientAbandonsItsRequestsAndTheirCompletions) {
    test::FaultServer silent(test::Fault::SILENT);
    LogSink log;
    ReportServer server({}, log.Callback());
    ASSERT_EQ(server.Start(), "");
    HttpOptions opts = FastOptions();
    opts.workers = 2;
    auto client = std::make_unique<HttpClient>(*e, opts);
    int ran = 0;
    // The first worker gets the timer's answer, then hangs on the second
    // silent request; the other hangs on the first. The switch question
    // stays queued and is dropped without being asked.
    client->Get(server.BaseUrl() + ReportServer::TIMER_PATH, owner, [&](const HttpResult&) { ++ran; });
    client->Get(silent.Url(), owner, [&](const HttpResult&) { ++ran; });
    client->Get(silent.Url(), owner, [&](const HttpResult&) { ++ran; });
    client->Get(server.BaseUrl() + ReportServer::SWITCH_PATH, owner, [&](const HttpResult&) { ++ran; });
    const Clock::time_point answered = Clock::now();
    while (log.Count() < 1 && SecondsSince(answered) < 5.0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(log.Count(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the reply be posted
    EXPECT_EQ(client->InFlight(), 4);
    HttpClient::SetCurrent(client.get());
    const Clock::time_point start = Clock::now();
    client.reset();
    EXPECT_LT(SecondsSince(start), opts.totalTimeoutSeconds + MARGIN);
    EXPECT_EQ(HttpClient::Current(), nullptr);
    e.Frames(5);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(log.Count(), 1u);
}

// A routine asks, waits on a signal that the completion sets, and goes on
// with the reply.
class Asker : public Component {
public:
    static void Reflect(Fields<Asker>&) {}
    std::vector<std::string> steps;
    struct Reply {
        HttpResult result;
        RoutineSignal done;
    };
    Routine Ask(HttpClient& client, std::string url) {
        auto reply = std::make_shared<Reply>();
        client.Get(url, this, [reply](const HttpResult& r) {
            reply->result = r;
            reply->done.set = true;
        });
        steps.push_back("asked");
        co_await WaitSignal{&reply->done};
        steps.push_back("reply " + reply->result.body);
    }
};

TEST_F(HttpTest, ARoutineWaitsForAReply) {
    ComponentRegistry::Global().Register<Asker>("TestHttpAsker");
    ReportServerOptions o;
    o.timerReply = "30";
    ReportServer server(o);
    ASSERT_EQ(server.Start(), "");
    HttpClient client(*e, FastOptions());
    auto* asker = owner->AddComponent<Asker>();
    asker->StartRoutine(asker->Ask(client, server.BaseUrl() + ReportServer::TIMER_PATH));
    EXPECT_EQ(asker->steps, std::vector<std::string>{"asked"});
    ASSERT_TRUE(FramesUntil([&] { return asker->steps.size() == 2; }));
    EXPECT_EQ(asker->steps.back(), "reply 30");
    EXPECT_EQ(e->Routines().RunningCount(asker), 0);
}

}  // namespace
}  // namespace bt
