#pragma once
// Points descriptor 2 at /dev/null while it lives. The libraries under SDL
// (audio back ends, the Wayland client) print their own diagnostics straight
// to stderr while SDL probes them; the reason SDL gives afterwards is the one
// line the player needs.

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace bt {

class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, 2);
            ::close(m_saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};

}  // namespace bt
