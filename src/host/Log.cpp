#include "host/Log.h"

#include <algorithm>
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
    std::shared_ptr<spdlog::logger> logger;
};

LogState& State() {
    static LogState s;
    if (!s.logger) {
        s.logger = spdlog::stderr_color_mt("blocktide");
        s.logger->set_pattern("[%l] %v");
    }
    return s;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    LogState& s = State();
    if (s.console) {
        switch (level) {
            case LogLevel::INFO: s.logger->info("{}", line); break;
            case LogLevel::WARNING: s.logger->warn("{}", line); break;
            case LogLevel::ERROR: s.logger->error("{}", line); break;
        }
    }
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const auto& p) { return p.first == id; });
}

void Log::SetConsole(bool on) { State().console = on; }

LogCapture::LogCapture() {
    m_id = Log::AddSink([this](LogLevel, std::string_view line) { m_lines.emplace_back(line); });
}
LogCapture::~LogCapture() { Log::RemoveSink(m_id); }

int LogCapture::Count(std::string_view line) const {
    return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), line));
}

}  // namespace bt
