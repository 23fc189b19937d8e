#pragma once
// Runs the program as a user does: the built `blocktide` (BT_PROGRAM, set by
// the test's CMake target) with these arguments, no shell, its own save and
// config folders, standard output and standard error apart.

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/TestEngine.h"

extern char** environ;

namespace bt::test {

struct ProgramOutcome {
    int code = -1;  // -1 when it did not start or did not exit
    std::string out, err;
    // The run's own folder: its save and data folder is folder / "d", its
    // config folder folder / "c".
    std::filesystem::path folder;
};

inline std::string ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline ProgramOutcome RunProgram(std::vector<std::string> args) {
    static TempDir dir;
    static int count = 0;
    const std::filesystem::path base = dir.Path() / std::to_string(++count);
    std::filesystem::create_directories(base);
    args.insert(args.begin(),
                {BT_PROGRAM, "--data-dir", (base / "d").string(), "--config-dir", (base / "c").string()});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outFile = (base / "out").string(), errFile = (base / "err").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ProgramOutcome r;
    r.folder = base;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadWholeFile(outFile);
    r.err = ReadWholeFile(errFile);
    return r;
}

// Runs a shell command line (for runs that need the shell: variables, a
// virtual X server, a folder change) and returns its exit code and its
// standard output; add "2>&1" to the line to take standard error too.
struct ShellOutcome {
    int code = -1;  // -1 when it did not start or did not exit
    std::string out;
};

inline ShellOutcome RunShell(const std::string& commandLine) {
    ShellOutcome r;
    FILE* p = ::popen(commandLine.c_str(), "r");
    if (p == nullptr) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace bt::test
