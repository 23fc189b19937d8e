#include "app/DataRoot.h"

#include <cstdlib>
#include <system_error>

#ifndef BT_DEFAULT_DATA_DIR
#define BT_DEFAULT_DATA_DIR ""
#endif
#ifndef BT_BUILD_DIR
#define BT_BUILD_DIR ""
#endif

namespace bt {

namespace {

// A data folder has at least its scenes.
bool LooksLikeData(const Path& dir) {
    std::error_code ec;
    return std::filesystem::is_directory(dir / "scenes", ec);
}

bool InBuildTree(const Path& exeDir) {
    const Path build = Path(BT_BUILD_DIR);
    if (build.empty() || exeDir.empty()) return false;
    const std::string b = build.lexically_normal().string();
    const std::string e = exeDir.lexically_normal().string();
    return e.size() >= b.size() && e.compare(0, b.size(), b) == 0 &&
           (e.size() == b.size() || e[b.size()] == '/');
}

}  // namespace

Path ProgramDir() {
    std::error_code ec;
    const Path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

DataRoot FindDataRoot(const std::string& option) {
    DataRoot r;
    // Asked for by name: that folder or an error, never a quiet search.
    const auto named = [&r](const Path& dir, const char* from) {
        if (LooksLikeData(dir)) {
            r.dir = dir;
        } else {
            r.error = std::string(from) + ": '" + dir.string() + "' is not a data folder (it has no scenes/)";
        }
        return r;
    };
    if (!option.empty()) return named(Path(option), "--data-root");
    if (const char* env = std::getenv("BT_DATA"); env != nullptr && env[0] != '\0')
        return named(Path(env), "BT_DATA");
    const Path exeDir = ProgramDir();
    if (!exeDir.empty()) {
        const Path installed = exeDir.parent_path() / "share" / "blocktide";
        if (LooksLikeData(installed)) {
            r.dir = installed;
            return r;
        }
    }
    // A program still in the build tree it was made in reads the source
    // tree's data; an installed or copied one never does.
    const Path built = Path(BT_DEFAULT_DATA_DIR);
    if (!built.empty() && InBuildTree(exeDir) && LooksLikeData(built)) {
        r.dir = built;
        return r;
    }
    r.error = "no game data found beside the program (" +
              (exeDir.parent_path() / "share" / "blocktide").string() +
              "); name the data folder with --data-root DIR or BT_DATA";
    return r;
}

}  // namespace bt
