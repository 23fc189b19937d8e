/*
 * Sends each log line to the console, if enabled, and then to the registered sinks. All settings
 * live in one LogState that State() creates on first use, and LogCapture is a sink tied to an
 * object's lifetime.
 */
#include "host/Log.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace bt {
namespace {

struct LogState {
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    bool console = true;
    bool debugConsole = false;
    std::shared_ptr<spdlog::logger> logger;
};

LogState& State() {
    static LogState s;
    // Runs on the first call. The setters also come through here before they assign, so a value
    // they set overrides the environment variable.
    if (!s.logger) {
        s.logger = spdlog::stderr_color_mt("blocktide");
        s.logger->set_pattern("[%l] %v");
        const char* env = std::getenv("BT_DEBUG_LOG");
        s.debugConsole = env != nullptr && std::string_view(env) == "1";
    }
    return s;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    LogState& s = State();
    if (s.console) {
        switch (level) {
            case LogLevel::DEBUG:
                // Logged as info because spdlog's default level would drop a debug message.
                if (s.debugConsole) s.logger->info("{}", line);
                break;
            case LogLevel::INFO: s.logger->info("{}", line); break;
            case LogLevel::WARNING: s.logger->warn("{}", line); break;
            case LogLevel::ERROR: s.logger->error("{}", line); break;
        }
    }
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    // Ids count up and are not reused, so removing an old id cannot hit a newer sink.
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const auto& p) { return p.first == id; });
}

void Log::SetConsole(bool on) { State().console = on; }
void Log::SetDebugConsole(bool on) { State().debugConsole = on; }

LogCapture::LogCapture() {
    // The sink holds this, so the destructor has to remove it.
    m_id = Log::AddSink([this](LogLevel, std::string_view line) { m_lines.emplace_back(line); });
}
LogCapture::~LogCapture() { Log::RemoveSink(m_id); }

int LogCapture::Count(std::string_view line) const {
    return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), line));
}

}  // namespace bt
