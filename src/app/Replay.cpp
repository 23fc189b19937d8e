/*
 * Captures a run's input events, frame times and screen sizes, then feeds them back while
 * comparing game-state checksums to find where the two part. The recorder listens through Input's
 * event tap and the player injects the stored events; for both, BeforeFrame comes before the frame
 * runs and AfterFrame follows it. Hashes of the data folder and the save files go into the header
 * with the version, and ReplayMismatch compares these three.
 */
#include "app/Replay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/GameManager.h"
#include "host/Log.h"
#include "host/input/Screen.h"

namespace bt {
namespace {

// The result depends on the order of the values. The multiplication carries low bits upward and
// the shift folds high bits back down. Changing any of it changes every hash, so headers already
// recorded would no longer match.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// Takes eight bytes at a time in the machine's own byte order. For n = 11 it mixes one full word,
// then the last 3 bytes padded with zeros, then the 11.
uint64_t MixBytes(uint64_t h, const char* data, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, data + i, 8);
        h = Mix(h, w);
    }
    uint64_t tail = 0;
    // Skipped when nothing is left, which also avoids copying from the null pointer an empty
    // vector may give.
    if (n > i) std::memcpy(&tail, data + i, n - i);
    // The length separates inputs that the zero padding makes alike, such as "a" and "a" followed
    // by a zero byte.
    return Mix(Mix(h, tail), n);
}

std::string Hex(uint64_t v) {
    // Sixteen digits and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

std::string DataContentHash(const Path& folder, std::string& err) {
    std::error_code ec;
    std::vector<Path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    if (ec) {
        err = folder.string() + ": " + ec.message();
        return {};
    }
    // Directory iteration has no specified order, so without the sort the same folder could hash
    // differently from one run to the next.
    std::sort(files.begin(), files.end());
    uint64_t h = 0xCBF29CE484222325ull;
    std::vector<char> bytes;
    for (const Path& file : files) {
        // The name is relative and uses forward slashes, so the hash does not depend on where the
        // folder lies. A renamed file changes it even if the contents stay.
        const std::string name = file.lexically_relative(folder).generic_string();
        h = MixBytes(h, name.data(), name.size());
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            err = file.string() + ": cannot read it";
            return {};
        }
        h = MixBytes(h, bytes.data(), bytes.size());
    }
    return Hex(h);
}

std::string SaveFileHash(const Path& file, std::string& err) {
    uint64_t h = 0xCBF29CE484222325ull;
    bool any = false;
    for (const Path& f : SaveFiles(file)) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(f, ec);
        // Presence is mixed in for both files, so an empty file differs from a missing one, and a
        // lone save differs from a lone backup with the same bytes.
        h = Mix(h, exists ? 1 : 0);
        // Plain absence is skipped, while an error from exists() goes on to the check below and is
        // reported.
        if (!exists && !ec) continue;
        std::ifstream in(f, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (ec || !in.is_open() || in.bad()) {
            err = f.string() + ": cannot read it";
            return {};
        }
        h = MixBytes(h, bytes.data(), bytes.size());
        any = true;
    }
    return any ? Hex(h) : "none";
}

std::array<Path, 2> SaveFiles(const Path& file) {
    // The suffix follows the whole name: "save.json" gives "save.json.bak". SaveFileHash depends
    // on this order.
    return {file, Path(file.string() + ".bak")};
}

std::string ReplayFileStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The text takes 20 characters and a terminator. Two calls within the same second give the
    // same name.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%SZ", &utc);
    return text;
}

nlohmann::json MakeReplayHeader(const ReplaySetup& s, int screenWidth, int screenHeight) {
    // The keys must stay in step with those ReadReplaySetup looks up; it does not read "screen".
    return {{"version", s.version}, {"dataHash", s.dataHash}, {"saveHash", s.saveHash}, {"seed", s.seed},
            {"scene", s.scene},     {"loadout", s.loadout.weapons}, {"screen", {screenWidth, screenHeight}}};
}

// Fills out field by field, so after an error it may be partly set and should not be used.
std::string ReadReplaySetup(const nlohmann::json& h, ReplaySetup& out) {
    const auto text = [&](const char* key, std::string& to) {
        // The contains test must come first, because operator[] on a const json needs the key to
        // exist.
        if (!h.contains(key) || !h[key].is_string()) return false;
        to = h[key].get<std::string>();
        return true;
    };
    if (!text("version", out.version)) return "the recording's header has no \"version\"";
    if (!text("dataHash", out.dataHash)) return "the recording's header has no \"dataHash\"";
    if (!text("saveHash", out.saveHash)) return "the recording's header has no \"saveHash\"";
    if (!text("scene", out.scene)) return "the recording's header has no \"scene\"";
    // A negative or fractional seed is refused with the same message as a missing one.
    if (!h.contains("seed") || !h["seed"].is_number_unsigned())
        return "the recording's header has no \"seed\"";
    out.seed = h["seed"].get<uint64_t>();
    const auto it = h.find("loadout");
    if (it == h.end() || !it->is_array() || it->size() != Loadout::SLOTS) {
        return "the recording's header has no \"loadout\" of " + std::to_string(Loadout::SLOTS) + " names";
    }
    for (size_t i = 0; i < Loadout::SLOTS; ++i) {
        if (!(*it)[i].is_string()) return "the recording's \"loadout\" holds something that is not a name";
        out.loadout.weapons[i] = (*it)[i].get<std::string>();
    }
    return {};
}

// Reports the first difference only, in the order version, data, save. Seed, scene and loadout are
// not compared.
std::string ReplayMismatch(const ReplaySetup& recorded, const ReplaySetup& here) {
    if (recorded.version != here.version) {
        return "the recording was made by version " + recorded.version + ", this is version " + here.version;
    }
    if (recorded.dataHash != here.dataHash) {
        return "the recording was made with other data (data hash " + recorded.dataHash + ", this data " +
               here.dataHash + ")";
    }
    if (recorded.saveHash != here.saveHash) {
        return "the recording started from another save file (save hash " + recorded.saveHash + ", this save " +
               here.saveHash + ")";
    }
    return {};
}

// ---- recording --------------------------------------------------------------

ReplayRecorder::ReplayRecorder(Engine& engine, Input& input, const nlohmann::json& header)
    : m_engine(engine), m_input(input) {
    // The recording is begun before the tap is set, so no event can arrive ahead of the header.
    m_writer.Begin(header);
    m_input.SetEventTap(&ReplayRecorder::Tap, this);
}

ReplayRecorder::~ReplayRecorder() {
    // The tap holds a raw pointer to this object, so it must be cleared before the object goes
    // away.
    m_input.SetEventTap(nullptr, nullptr);
}

void ReplayRecorder::Tap(void* self, const Input::QueuedEvent& e) {
    auto& r = *static_cast<ReplayRecorder*>(self);
    // A control set again to the value it holds changes nothing: the built-in
    // player sets all three every frame, and this halves its recordings.
    using Kind = Input::EventKind;
    // The code test also guards the index into m_sticks, which has two entries. A stick event with
    // another code is recorded unfiltered.
    if (e.kind == Kind::CONTROL_STICK && (e.code == 0 || e.code == 1)) {
        auto& held = r.m_sticks[static_cast<size_t>(e.code)];
        if (held && *held == e.position) return;
        held = e.position;
    } else if (e.kind == Kind::CONTROL_FIRE) {
        if (r.m_fire && *r.m_fire == e.down) return;
        r.m_fire = e.down;
    } else if (e.kind == Kind::RELEASE_ALL) {
        // Forgets the held values, so the next setting is recorded even if it equals the last.
        // Without this, a stick at (1, 0), released and set to (1, 0) again, would lose its second
        // setting in the recording.
        r.m_sticks = {};
        r.m_fire.reset();
    }
    r.m_writer.Event(e);
}

std::string ReplayRecorder::Attach(const Path& file, Slot slot) {
    return m_writer.Attach(file, Index(slot));
}

void ReplayRecorder::Finish(Slot slot) {
    // Stores the frame count and a checksum of the state as it is now, which the player compares
    // after its last frame. A slot without an open file is left alone.
    if (m_writer.IsOpen(Index(slot))) m_writer.Finish(m_frames, m_checksum.Compute(m_engine), Index(slot));
}

void ReplayRecorder::BeforeFrame() {
    // Only changes are written. The stored size starts at 0 by 0, so the first call records any
    // real size.
    if (Screen::Width() == m_width && Screen::Height() == m_height) return;
    m_width = Screen::Width();
    m_height = Screen::Height();
    m_writer.ScreenSize(m_width, m_height);
}

void ReplayRecorder::AfterFrame(float realSeconds) {
    // Counted before the interval test, so frame numbers start at 1; with an interval of 60 the
    // checksums fall on frames 60, 120 and so on.
    ++m_frames;
    std::optional<uint64_t> sum;
    if (m_frames % CHECKSUM_INTERVAL == 0) sum = m_checksum.Compute(m_engine);
    m_writer.EndFrame(realSeconds, sum);
}

// ---- playing back -------------------------------------------------------------

ReplayPlayer::ReplayPlayer(Engine& engine, Input& input, ReplayData data)
    : m_engine(engine), m_input(input), m_data(std::move(data)) {}

bool ReplayPlayer::BeforeFrame(float& realSeconds) {
    // At the end realSeconds is left untouched. m_next moves on only in AfterFrame, so a second
    // call before that would feed the same frame again.
    if (m_next >= m_data.frames.size()) return false;
    if (m_data.ended && m_next >= m_data.endFrames) return false;
    const ReplayFrame& f = m_data.frames[m_next];
    // Each frame owns a slice of the shared arrays: firstAction 4 with actionCount 2 means actions
    // 4 and 5. All actions are applied before the frame's events, whatever their order was while
    // recording.
    for (uint32_t i = 0; i < f.actionCount; ++i) {
        const ReplayFrame::Action& a = m_data.actions[f.firstAction + i];
        switch (a.kind) {
            case ReplayFrame::ActionKind::SCREEN:
                Screen::SetSize(a.width, a.height);
                break;
            case ReplayFrame::ActionKind::FOCUS_LOST:
                GameManager::RequestPauseFromProgram(GameManager::PauseRequest::FOCUS_LOST);
                break;
            case ReplayFrame::ActionKind::FOCUS_GAINED:
                break;
        }
    }
    for (uint32_t i = 0; i < f.eventCount; ++i) {
        // A refused event is logged and playback continues. The 1 is added because m_next still
        // counts the frames already played.
        if (!m_input.InjectEvent(m_data.events[f.firstEvent + i])) {
            Log::Warning("replay: frame " + std::to_string(m_next + 1) +
                         " holds an event out of range; left out");
        }
    }
    realSeconds = f.realSeconds;
    return true;
}

void ReplayPlayer::Compare(uint64_t frame, uint64_t recorded) {
    ++m_compared;
    // The first mismatch is kept and later states are no longer computed, though m_compared goes
    // on counting.
    if (m_firstMismatch || m_checksum.Compute(m_engine) == recorded) return;
    m_firstMismatch = frame;
    Log::Warning("replay: the game state departs from the recording by frame " + std::to_string(frame));
}

void ReplayPlayer::AfterFrame() {
    // Valid only after BeforeFrame returned true, since m_next is not checked here.
    const ReplayFrame& f = m_data.frames[m_next];
    // Advanced before comparing, so the number passed on is the recorder's 1-based one.
    ++m_next;
    if (f.checksum) Compare(m_next, *f.checksum);
    // If the last frame also has a periodic checksum, it is compared twice.
    if (m_data.ended && m_next == m_data.endFrames) Compare(m_next, m_data.endChecksum);
}

void ReplayPlayer::WriteSummary(nlohmann::json& j) const {
    j["replayFrames"] = m_next;
    // Also false when no checksum was compared, for example in a short recording without an end
    // record.
    j["replayMatched"] = Matched();
    j["replayFirstMismatchFrame"] =
        m_firstMismatch ? nlohmann::json(*m_firstMismatch) : nlohmann::json(nullptr);
    // Needs both an end record and playback that reached its frame; stopping early gives false.
    j["replayComplete"] = m_data.ended && m_next == m_data.endFrames;
}

}  // namespace bt
