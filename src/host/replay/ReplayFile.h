#pragma once
// The recording of a run's input: a header (a JSON object the program fills:
// version, seed, data hash, scene, loadout, screen size) and, per frame, the
// input events as they entered the game, the window's focus changes and
// screen size changes before it, and its real frame time; every
// CHECKSUM_INTERVAL frames a checksum of the game state, and at a clean end
// the frame count and the final checksum.
//
// Layout (little-endian):
//   "BTREPLAY" u8 format  u32 header length  header JSON
//   records, each a tag byte and its fields:
//     'E' kind u8, then the fields of that kind (see ReplayFile.cpp)
//     'S' width u16, height u16      the screen from this frame on
//     'P' gained u8                  the window lost (0) or gained (1) focus
//     'F'                            a frame ends, with the last frame time
//     'T' seconds f32                a frame ends, with a new frame time
//     'C' checksum u64               the state after the frame that just ended
//     'Z' frames u64, checksum u64   the run ended here
//
// The writer keeps the whole recording in memory and, once a file is
// attached, writes it there too, flushing after every frame, so a crash keeps every frame up to
// the last one. The reader takes every frame that is complete and stops at
// the first record that is cut off or malformed.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/FileSystem.h"
#include "host/input/Input.h"

namespace bt {

inline constexpr uint64_t CHECKSUM_INTERVAL = 60;

class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    // Files written at once: the command line's and the window's (F9).
    static constexpr size_t SLOTS = 2;

    // Starts a recording in memory with its header.
    void Begin(const nlohmann::json& header);
    // Creates the file (and its folder) in that slot, writes what was
    // recorded so far and from then on every frame as it ends; "" or the
    // reason.
    std::string Attach(const Path& file, size_t slot = 0);
    // Begin and Attach.
    std::string Open(const Path& file, const nlohmann::json& header);
    bool IsOpen(size_t slot = 0) const { return m_files[slot].file != nullptr; }
    const Path& File(size_t slot = 0) const { return m_files[slot].path; }

    // Gathered into the frame under way.
    void Event(const Input::QueuedEvent& e);
    void ScreenSize(int width, int height);
    void Focus(bool gained);
    // Ends the frame: writes what was gathered and flushes.
    void EndFrame(float realSeconds, std::optional<uint64_t> checksum);
    // Ends the slot's file with the end record and closes it; the recording
    // goes on in memory, so a later Attach again holds the whole run.
    void Finish(uint64_t frames, uint64_t checksum, size_t slot = 0);
    // Bytes recorded so far.
    uint64_t Size() const { return m_size; }

private:
    void Put(const void* data, size_t n);
    template <typename T>
    void PutValue(T v) {
        Put(&v, sizeof v);
    }
    void Flush();

    struct Sink {
        std::FILE* file = nullptr;
        Path path;
    };
    std::array<Sink, SLOTS> m_files;
    std::vector<uint8_t> m_frame;   // the frame under way
    std::vector<uint8_t> m_memory;  // everything recorded, file or not
    bool m_begun = false;
    std::optional<float> m_lastSeconds;
    uint64_t m_size = 0;
    bool m_failed = false;
};

struct ReplayFrame {
    enum class ActionKind : uint8_t { SCREEN, FOCUS_LOST, FOCUS_GAINED };
    struct Action {
        ActionKind kind = ActionKind::SCREEN;
        int width = 0, height = 0;
    };
    float realSeconds = 0.0f;
    uint32_t firstEvent = 0, eventCount = 0;
    uint32_t firstAction = 0, actionCount = 0;
    std::optional<uint64_t> checksum;  // the state after this frame
};

struct ReplayData {
    nlohmann::json header;
    std::vector<ReplayFrame> frames;
    std::vector<Input::QueuedEvent> events;
    std::vector<ReplayFrame::Action> actions;
    // Whether the run's end was recorded, with its frame count and checksum.
    bool ended = false;
    uint64_t endFrames = 0;
    uint64_t endChecksum = 0;
    // Why reading stopped before the end record, if it did.
    std::string cutShort;
};

// Parses a recording; "" or the reason it cannot be played (not one, or its
// header is cut off or broken). Frames after a cut are simply not there.
std::string ParseReplay(const std::vector<uint8_t>& bytes, ReplayData& out);
std::string ReadReplayFile(const Path& file, ReplayData& out);

}  // namespace bt
