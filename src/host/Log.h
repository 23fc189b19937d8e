#pragma once
// The debug log. Lines go to standard error through spdlog; tests can add a
// sink to see what was logged. Log lines never change behaviour. The game's
// own trace lines (Debug) reach the sinks always and the console only when
// asked for (BT_DEBUG_LOG=1), so a player's terminal shows what matters.

#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace bt {

enum class LogLevel { DEBUG, INFO, WARNING, ERROR };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Write(LogLevel level, std::string_view line);
    static void Debug(std::string_view line) { Write(LogLevel::DEBUG, line); }
    static void Info(std::string_view line) { Write(LogLevel::INFO, line); }
    static void Warning(std::string_view line) { Write(LogLevel::WARNING, line); }
    static void Error(std::string_view line) { Write(LogLevel::ERROR, line); }

    template <typename... Args>
    static void Infof(fmt::format_string<Args...> f, Args&&... args) {
        Info(fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Errorf(fmt::format_string<Args...> f, Args&&... args) {
        Error(fmt::format(f, std::forward<Args>(args)...));
    }

    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Silences the console output (sinks still receive every line).
    static void SetConsole(bool on);
    // Shows the Debug lines on the console too (off unless BT_DEBUG_LOG=1).
    static void SetDebugConsole(bool on);
};

// Collects every log line while alive; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& Lines() const { return m_lines; }
    int Count(std::string_view line) const;

private:
    int m_id;
    std::vector<std::string> m_lines;
};

}  // namespace bt
