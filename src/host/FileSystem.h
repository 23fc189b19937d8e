#pragma once
// The file layer: a narrow interface over the disk so that saving can be
// tested against a layer that fails or stops at any step.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace bt {

using Path = std::filesystem::path;

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool Exists(const Path& p) = 0;
    // Reads the whole file; fails when it is larger than maxBytes.
    virtual bool ReadAll(const Path& p, size_t maxBytes, std::vector<uint8_t>& out, std::string& err) = 0;
    // Creates or truncates, writes, flushes to the disk (fsync) and closes.
    virtual bool WriteDurable(const Path& p, std::span<const uint8_t> bytes, std::string& err) = 0;
    // Atomic replace of `to`.
    virtual bool Rename(const Path& from, const Path& to, std::string& err) = 0;
    virtual bool Copy(const Path& from, const Path& to, std::string& err) = 0;
    virtual bool Remove(const Path& p, std::string& err) = 0;
    virtual bool SyncDirectory(const Path& dir, std::string& err) = 0;
    virtual bool CreateDirectories(const Path& dir, std::string& err) = 0;

    // The real disk.
    static FileSystem& Disk();
};

// The temporary file beside p that an atomic write of p goes through:
// "<p>.tmp.<process id>", unique to this process.
Path TemporaryPathFor(const Path& p);

// Writes a file so that a crash at any moment leaves either the old or the
// new content: a temporary file in the same folder (TemporaryPathFor), fsync, rename, fsync of
// the folder. Returns "" or the reason.
std::string WriteFileAtomic(FileSystem& fs, const Path& p, std::span<const uint8_t> bytes);

// Where the game keeps its files.
struct Folders {
    // $XDG_DATA_HOME/blocktide, else ~/.local/share/blocktide.
    static Path DefaultDataDir();
    // $XDG_CONFIG_HOME/blocktide, else ~/.config/blocktide.
    static Path DefaultConfigDir();
};

}  // namespace bt
