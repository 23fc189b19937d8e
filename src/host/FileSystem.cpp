/*
 * Implements the file layer on POSIX calls, plus a file replace built only on the abstract
 * interface, so it works the same over any FileSystem. Apart from Exists, each operation returns
 * false and puts a one-line reason in err when it fails. WriteFileAtomic runs these operations in
 * a fixed order that leaves the target untouched until the new bytes are flushed. The default
 * folders are worked out from the environment on each call and are not created by that.
 */
#include "host/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bt {
namespace {

std::string Why(const std::string& what, const Path& p) {
    return what + " " + p.string() + ": " + std::strerror(errno);
}

class PosixFileSystem final : public FileSystem {
public:
    // True for folders too, which WriteFileAtomic relies on; a path that stat cannot reach for
    // another reason also reads as absent.
    bool Exists(const Path& p) override {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0;
    }

    bool ReadAll(const Path& p, size_t maxBytes, std::vector<uint8_t>& out, std::string& err) override {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            err = Why("cannot open", p);
            return false;
        }
        struct stat st {};
        // Checking the open descriptor instead of the path ties type and size to the very file
        // being read, even if the path is replaced meanwhile.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            err = "not a regular file: " + p.string();
            ::close(fd);
            return false;
        }
        // Tested before the resize, so an oversized file never costs its allocation.
        if (static_cast<uint64_t>(st.st_size) > maxBytes) {
            err = p.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return false;
        }
        out.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        // One read may deliver less than asked: 10 bytes can come as 6, then 4 more at offset 6.
        while (done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        // Cuts the zero-filled tail when the file shrank after fstat.
        out.resize(done);
        return true;
    }

    bool WriteDurable(const Path& p, std::span<const uint8_t> bytes, std::string& err) override {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            err = Why("cannot create", p);
            return false;
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The message is built before close, which may overwrite errno.
                err = Why("cannot write", p);
                ::close(fd);
                return false;
            }
            done += static_cast<size_t>(n);
        }
        // A finished write may still sit in the kernel's cache; without this flush a rename could
        // expose a file whose data is lost in a crash.
        if (::fsync(fd) != 0) {
            err = Why("cannot flush", p);
            ::close(fd);
            return false;
        }
        // A delayed write error can surface only here, so the result of close counts.
        if (::close(fd) != 0) {
            err = Why("cannot close", p);
            return false;
        }
        return true;
    }

    bool Rename(const Path& from, const Path& to, std::string& err) override {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            err = Why("cannot rename " + from.string() + " to", to);
            return false;
        }
        return true;
    }

    bool Copy(const Path& from, const Path& to, std::string& err) override {
        std::vector<uint8_t> bytes;
        if (!ReadAll(from, SIZE_MAX, bytes, err)) return false;
        return WriteDurable(to, bytes, err);
    }

    bool Remove(const Path& p, std::string& err) override {
        // A file that is already gone counts as removed, so clean-up works even when the temporary
        // file was never created.
        if (::unlink(p.c_str()) != 0 && errno != ENOENT) {
            err = Why("cannot remove", p);
            return false;
        }
        return true;
    }

    bool SyncDirectory(const Path& dir, std::string& err) override {
        // The parent of a bare name such as "save.json" is empty, which means the working folder.
        const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            err = Why("cannot open folder", dir);
            return false;
        }
        const int rc = ::fsync(fd);
        ::close(fd);
        if (rc != 0) {
            err = Why("cannot flush folder", dir);
            return false;
        }
        return true;
    }

    bool CreateDirectories(const Path& dir, std::string& err) override {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // The return value of create_directories is also false for an existing folder, so only the
        // error code decides.
        if (ec) {
            err = "cannot create folder " + dir.string() + ": " + ec.message();
            return false;
        }
        return true;
    }
};

Path HomeRelative(const char* xdgVar, const char* fallback) {
    const char* xdg = std::getenv(xdgVar);
    // An unset, empty or relative value falls through to HOME.
    if (xdg != nullptr && xdg[0] == '/') return Path(xdg) / "blocktide";
    const char* home = std::getenv("HOME");
    return Path(home != nullptr ? home : ".") / fallback / "blocktide";
}

}  // namespace

FileSystem& FileSystem::Disk() {
    static PosixFileSystem disk;
    return disk;
}

Path TemporaryPathFor(const Path& p) {
    // The process id keeps two programs that write one file at the same
    // time (two copies of the game, the game and the save tool) from
    // writing into each other's temporary file.
    Path tmp = p;
    // Appends to the file name without a separator, so the result stays in p's folder and the
    // rename within one file system: process 42 gives "save.json.tmp.42".
    tmp += ".tmp." + std::to_string(static_cast<long>(::getpid()));
    return tmp;
}

std::string WriteFileAtomic(FileSystem& fs, const Path& p, std::span<const uint8_t> bytes) {
    std::string err;
    const Path dir = p.parent_path();
    if (!dir.empty() && !fs.Exists(dir) && !fs.CreateDirectories(dir, err)) return err;
    const Path tmp = TemporaryPathFor(p);
    if (!fs.WriteDurable(tmp, bytes, err)) {
        // A separate string keeps the first failure's reason in err.
        std::string ignored;
        fs.Remove(tmp, ignored);
        return err;
    }
    if (!fs.Rename(tmp, p, err)) {
        std::string ignored;
        fs.Remove(tmp, ignored);
        return err;
    }
    // The rename has already happened, so a reason returned from here means p holds the new
    // content but its folder entry may not survive a crash.
    if (!fs.SyncDirectory(dir, err)) return err;
    return {};
}

Path Folders::DefaultDataDir() { return HomeRelative("XDG_DATA_HOME", ".local/share"); }
Path Folders::DefaultConfigDir() { return HomeRelative("XDG_CONFIG_HOME", ".config"); }

}  // namespace bt
