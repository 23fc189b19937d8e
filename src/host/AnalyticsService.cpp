/*
 * Turns events into JSON lines on the calling thread and appends them to a file on a writer
 * thread, with a ring of strings under one mutex between the two. Custom formats straight into a
 * free slot, and WriterLoop swaps the waiting slots out, writes them unlocked and signals
 * m_drained, which Flush waits for. A write error travels the other way, as text plus an atomic
 * flag that the calling side checks. Without a folder no writer thread is started and nothing is
 * queued.
 */
#include "host/AnalyticsService.h"

#include <chrono>
#include <ctime>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "host/Log.h"
#include "host/Utf8.h"

namespace bt {

namespace {
AnalyticsService* g_current = nullptr;
}  // namespace

AnalyticsService* AnalyticsService::Current() {
    return g_current;
}
void AnalyticsService::SetCurrent(AnalyticsService* service) {
    g_current = service;
}

AnalyticsService::AnalyticsService(const AnalyticsOptions& options) : m_held(options.writerHeld) {
    if (!options.folder.empty()) m_file = options.folder / FILE_NAME;
    // At least one slot, since the ring positions are taken modulo the slot count. The ring must
    // have its final size before the thread starts, because WriterLoop reads that size without the
    // lock.
    m_slots.resize(options.capacity == 0 ? 1 : options.capacity);
    for (std::string& s : m_slots) s.reserve(SLOT_BYTES);
    if (!m_file.empty()) m_thread = std::thread([this] { WriterLoop(); });
}

AnalyticsService::~AnalyticsService() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_held = false;  // what was accepted is written before the writer ends
    }
    m_wake.notify_all();
    // The join comes before the file is closed and the error reported: until then the writer may
    // still use m_out or store an error from its last batch.
    if (m_thread.joinable()) m_thread.join();
    if (m_out != nullptr) std::fclose(m_out);
    ReportPendingError();
    // Clears the pointer only if it still names this service, so another one set in the meantime
    // stays current.
    if (g_current == this) g_current = nullptr;
}

void AnalyticsService::AppendEscaped(std::string& out, std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        // Unsigned, because a plain char may be signed and bytes from 0x80 up would then pass the
        // ASCII test below.
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++pos;
            continue;
        }
        const Utf8Sequence seq = DecodeUtf8At(text, pos);
        if (seq.valid) {
            out.append(text.substr(pos, seq.length));
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD: the line stays valid UTF-8
        }
        // Malformed input advances by seq.length too, so the loop relies on the decoder giving at
        // least 1 there.
        pos += seq.length;
    }
}

void AnalyticsService::AppendTimestamp(std::string& out) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Only the part within the second: 1700000000123 ms leaves 123. It comes from the same clock
    // reading as secs.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&secs, &utc);
    char buf[40];
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as 2026-12.
    const int n =
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    if (n > 0) out.append(buf, static_cast<size_t>(n));
}

bool AnalyticsService::Custom(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    // Must run before the lock below, as it takes the same mutex, which is not recursive.
    ReportPendingError();
    if (m_file.empty()) {
        ++m_dropped;
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_count == m_slots.size()) {
            ++m_dropped;
            return false;
        }
        // First free slot after the waiting ones: with 4 slots, head 3 and count 2 it is (3 + 2) %
        // 4 = 1.
        std::string& s = m_slots[(m_head + m_count) % m_slots.size()];
        s.clear();
        s += "{\"time\":\"";
        AppendTimestamp(s);
        s += "\",\"name\":\"";
        AppendEscaped(s, name);
        s += "\",\"parameters\":{";
        for (size_t i = 0; i < parameters.size(); ++i) {
            if (i > 0) s += ',';
            s += '"';
            AppendEscaped(s, parameters[i].key);
            s += "\":";
            if (const auto* v = std::get_if<int32_t>(&parameters[i].value)) {
                fmt::format_to(std::back_inserter(s), "{}", *v);
            } else {
                s += '"';
                AppendEscaped(s, std::get<std::string_view>(parameters[i].value));
                s += '"';
            }
        }
        s += "}}\n";
        // Counted only once the line is complete. If formatting throws, the slot stays free and
        // the next event clears its partial text.
        ++m_count;
    }
    m_wake.notify_one();
    return true;
}

void AnalyticsService::ReleaseWriter() {
    {
        // The flag changes under the mutex so that the writer cannot test it, miss the
        // notification and then go to sleep.
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_wake.notify_all();
}

void AnalyticsService::Flush() {
    if (m_thread.joinable()) {
        ReleaseWriter();
        std::unique_lock lock(m_mutex);
        // Both counters are needed: m_count drops to 0 as soon as the writer takes a batch, while
        // m_inFlight stays set until that batch is dealt with.
        m_drained.wait(lock, [this] { return m_count == 0 && m_inFlight == 0; });
    }
    ReportPendingError();
}

void AnalyticsService::ReportPendingError() {
    // Spares the mutex in the usual case of no error. The acquire pairs with the writer's release
    // store.
    if (!m_errorToLog.load(std::memory_order_acquire)) return;
    std::string line;
    {
        std::lock_guard lock(m_mutex);
        line.swap(m_pendingError);
        m_errorToLog.store(false);
    }
    if (!line.empty()) Log::Error(line);
}

bool AnalyticsService::OpenFile(std::string& err) {
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    if (ec) {
        err = ec.message();
        return false;
    }
    // Append mode keeps the lines already in the file.
    m_out = std::fopen(m_file.c_str(), "ab");
    if (m_out == nullptr) {
        err = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    return true;
}

// Takes every waiting line at once (swapping buffers with the ring, so both
// keep their capacity), appends them outside the lock and flushes once.
void AnalyticsService::WriterLoop() {
    // As large as the ring, so even a full queue fits in one batch.
    std::vector<std::string> batch(m_slots.size());
    for (std::string& s : batch) s.reserve(SLOT_BYTES);
    for (;;) {
        size_t n = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || (m_count > 0 && !m_held); });
            // A stop ends the loop only once the queue is empty. With 3 lines waiting, they are
            // written first and the next pass returns here.
            if (m_count == 0 && m_stop) return;
            if (m_held) continue;  // a stop always releases the hold
            n = m_count;
            for (size_t i = 0; i < n; ++i) batch[i].swap(m_slots[(m_head + i) % m_slots.size()]);
            m_head = (m_head + n) % m_slots.size();
            m_count = 0;
            // Set under the same lock that zeroes m_count, so Flush cannot see both at 0 while
            // these lines are unwritten.
            m_inFlight = n;
        }
        std::string err;
        bool ok = m_out != nullptr || OpenFile(err);
        if (ok) {
            for (size_t i = 0; i < n && ok; ++i) {
                ok = std::fwrite(batch[i].data(), 1, batch[i].size(), m_out) == batch[i].size();
            }
            // fflush stands first so that it runs even after a short write.
            ok = std::fflush(m_out) == 0 && ok;
            if (!ok) {
                err = std::error_code(errno, std::generic_category()).message();
                std::fclose(m_out);  // reopened for the next batch
                m_out = nullptr;
            }
        }
        if (ok) {
            m_written += n;
        } else {
            m_failed += n;
        }
        for (size_t i = 0; i < n; ++i) batch[i].clear();
        {
            std::lock_guard lock(m_mutex);
            // m_errorSeen is not reset, so later failures add to m_failed but produce no further
            // message.
            if (!ok && !m_errorSeen) {
                m_errorSeen = true;
                m_pendingError = fmt::format("analytics: cannot write {}: {}", m_file.string(), err);
                m_errorToLog.store(true, std::memory_order_release);
            }
            // Cleared after the totals and the error are stored, so a Flush that wakes up finds
            // both up to date.
            m_inFlight = 0;
        }
        m_drained.notify_all();
    }
}

}  // namespace bt
