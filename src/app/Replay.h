#pragma once
// Recording a run's input and playing it back (--record, --replay, F9).
//
// A run is a pure function of its seed, its data, its start (scene and
// loadout) and its input, so a recording holds those and the input as it
// entered the game (Input's event tap: devices, the built-in player, a
// script and an input file alike), with each frame's real frame time, the
// window's focus changes and the screen size. Playing it back feeds the
// recorded events into Input in place of every other source and runs the
// recorded frame times; the game-state checksums stored every 60 frames
// tell where a replay departs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Loadout.h"
#include "host/Engine.h"
#include "host/input/Input.h"
#include "host/replay/ReplayFile.h"
#include "host/replay/StateChecksum.h"

namespace bt {

// What a recording must agree on with the program that plays it.
struct ReplaySetup {
    std::string version;
    std::string dataHash;
    // SaveFileHash of the save as the run started: progress changes play,
    // and leaving a level writes the save.
    std::string saveHash;
    uint64_t seed = 0;
    std::string scene;
    Loadout loadout;
};

// A hash of every file under the folder (names and contents, in name
// order), as 16 hex digits; "" and err set when a file cannot be read.
std::string DataContentHash(const Path& folder, std::string& err);

// The save file and its backup (loaded when the file cannot be read).
std::array<Path, 2> SaveFiles(const Path& file);
// A hash of the save's files (SaveFiles) as 16 hex digits, "none" when
// there is neither; "" and err set when one cannot be read.
std::string SaveFileHash(const Path& file, std::string& err);

// The current UTC time as a file name: "2026-12-26T07-05-12Z".
std::string ReplayFileStamp();

nlohmann::json MakeReplayHeader(const ReplaySetup& setup, int screenWidth, int screenHeight);
// The setup a header holds; "" or what is missing or wrong.
std::string ReadReplaySetup(const nlohmann::json& header, ReplaySetup& out);
// "" when the recording was made by this version with this data from this
// save, else one line naming what differs.
std::string ReplayMismatch(const ReplaySetup& recorded, const ReplaySetup& here);

// Records the run's input from its first frame. With no file it keeps the
// recording in memory, so a file attached later (F9) holds the whole run.
class ReplayRecorder {
public:
    ReplayRecorder(Engine& engine, Input& input, const nlohmann::json& header);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Where a file comes from: the command line's --record, or F9.
    enum class Slot : size_t { COMMAND_LINE, WINDOW };
    // Writes the recording so far to the file and every later frame too; ""
    // or the reason.
    std::string Attach(const Path& file, Slot slot = Slot::COMMAND_LINE);
    bool Attached(Slot slot = Slot::COMMAND_LINE) const { return m_writer.IsOpen(Index(slot)); }
    const Path& File(Slot slot = Slot::COMMAND_LINE) const { return m_writer.File(Index(slot)); }
    // Ends the slot's file with the end record (the recording goes on in
    // memory and in the other slot's file).
    void Finish(Slot slot = Slot::COMMAND_LINE);

    // Around each frame: the screen size before it, its frame time after it.
    void BeforeFrame();
    void AfterFrame(float realSeconds);
    void Focus(bool gained) { m_writer.Focus(gained); }

    uint64_t Frames() const { return m_frames; }
    uint64_t Bytes() const { return m_writer.Size(); }

private:
    static void Tap(void* self, const Input::QueuedEvent& e);
    static size_t Index(Slot s) { return static_cast<size_t>(s); }

    Engine& m_engine;
    Input& m_input;
    ReplayWriter m_writer;
    StateChecksum m_checksum;
    uint64_t m_frames = 0;
    int m_width = 0, m_height = 0;
    // The raw values the directly set controls were last given.
    std::array<std::optional<glm::vec2>, 2> m_sticks;
    std::optional<bool> m_fire;
};

// Plays a recording back into the input state.
class ReplayPlayer {
public:
    ReplayPlayer(Engine& engine, Input& input, ReplayData data);

    // Feeds the next recorded frame's input and gives its frame time; false
    // when the recording has no frame left.
    bool BeforeFrame(float& realSeconds);
    // Compares the state with the recorded checksum of the frame, if any.
    void AfterFrame();

    uint64_t Frames() const { return m_next; }
    bool Matched() const { return m_compared > 0 && !m_firstMismatch; }
    std::optional<uint64_t> FirstMismatch() const { return m_firstMismatch; }
    // "replayFrames", "replayMatched", "replayFirstMismatchFrame" (null when
    // none), "replayComplete" (the recording holds the run's end).
    void WriteSummary(nlohmann::json& j) const;

private:
    void Compare(uint64_t frame, uint64_t recorded);

    Engine& m_engine;
    Input& m_input;
    ReplayData m_data;
    StateChecksum m_checksum;
    uint64_t m_next = 0;  // frames played
    uint64_t m_compared = 0;
    std::optional<uint64_t> m_firstMismatch;
};

}  // namespace bt
