#pragma once
// The analytics service: custom events (a name and an ordered list of
// parameters) appended as JSON lines to "analytics.jsonl" in the persistent
// data folder.
//
// One line per event, keys in this order:
//   {"time":"2026-12-26T01:59:36.123Z","name":"LevelStarted","parameters":{"levelNumber":3}}
// "time" is the moment Custom was called, ISO-8601 in UTC with milliseconds.
// Parameter keys keep the order they were given in; strings are JSON-escaped
// and malformed UTF-8 in them becomes U+FFFD, so every line parses.
//
// Writing happens off the frame: Custom formats the line into a slot of a
// bounded queue (the slots keep their buffers, so a steady stream of events
// allocates nothing) and a writer thread appends and flushes the lines. A full
// queue drops the event (Dropped()); a service without a data folder drops
// every event. A write error is logged once, on the thread that calls Custom,
// Flush or the destructor (the log is not thread-safe), never per event.
// The destructor writes everything accepted before it joins the writer.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace bt {

// One parameter of an event. The views only have to live during Custom.
struct AnalyticsParameter {
    std::string_view key;
    std::variant<int32_t, std::string_view> value;
};

struct AnalyticsOptions {
    // The persistent data folder; empty for a run without one (events dropped).
    std::filesystem::path folder;
    // Events that may wait for the writer at once.
    size_t capacity = 1024;
    // Starts with the writer held (it writes nothing until ReleaseWriter);
    // lets a test fill the queue.
    bool writerHeld = false;
};

class AnalyticsService {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";
    // A slot's buffer is reserved to this size up front (most lines are far
    // shorter), so formatting an ordinary event never allocates.
    static constexpr size_t SLOT_BYTES = 256;

    explicit AnalyticsService(const AnalyticsOptions& options);
    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // The service of the running engine; null when none is running. The engine
    // that owns a service sets it and clears it before the service goes.
    static AnalyticsService* Current();
    static void SetCurrent(AnalyticsService* service);

    // Queues one event; false when it was dropped (queue full, no folder).
    // Never waits for the disk.
    bool Custom(std::string_view name, std::span<const AnalyticsParameter> parameters);
    bool Custom(std::string_view name, std::initializer_list<AnalyticsParameter> parameters = {}) {
        return Custom(name, std::span<const AnalyticsParameter>(parameters.begin(), parameters.size()));
    }

    // Waits until every accepted event has been written (or has failed).
    // With the writer held it releases it first, as waiting would never end.
    void Flush();
    void ReleaseWriter();

    // Lines written to the file.
    uint64_t Written() const { return m_written.load(); }
    // Events not accepted: the queue was full, or there is no folder.
    uint64_t Dropped() const { return m_dropped.load(); }
    // Events accepted that could not be written (write error).
    uint64_t Failed() const { return m_failed.load(); }
    const std::filesystem::path& FilePath() const { return m_file; }

    // Appends `text` to out as the inside of a JSON string (no quotes).
    static void AppendEscaped(std::string& out, std::string_view text);
    // Appends the current UTC time as "YYYY-MM-DDTHH:MM:SS.mmmZ".
    static void AppendTimestamp(std::string& out);

private:
    void WriterLoop();
    bool OpenFile(std::string& err);
    void ReportPendingError();

    std::filesystem::path m_file;
    std::FILE* m_out = nullptr;  // writer thread only

    std::mutex m_mutex;
    std::condition_variable m_wake;     // writer: work, release or stop
    std::condition_variable m_drained;  // Flush: the queue ran dry
    std::vector<std::string> m_slots;   // ring of formatted lines
    size_t m_head = 0;                  // oldest waiting line
    size_t m_count = 0;                 // lines waiting
    size_t m_inFlight = 0;              // lines taken by the writer, not yet written
    bool m_held = false;
    bool m_stop = false;
    std::string m_pendingError;  // set once by the writer, logged by the caller side
    bool m_errorSeen = false;

    std::atomic<uint64_t> m_written{0};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_failed{0};
    std::atomic<bool> m_errorToLog{false};
    std::thread m_thread;
};

}  // namespace bt
