// The recording file: what is written reads back the same, a recording cut
// at any byte is refused or read up to its last whole frame, and events read
// back are checked before they reach the input state.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/TestEngine.h"
#include "host/replay/ReplayFile.h"

namespace bt {
namespace {

using Kind = Input::EventKind;

// Sets the six fields that Same compares, so no event here carries a leftover default into a
// comparison. What `code` means depends on the kind: a button, a key, a touch phase, an axis or a
// stick.
Input::QueuedEvent Ev(Kind kind, int64_t id, int32_t code, bool down, float value, glm::vec2 position) {
    Input::QueuedEvent e;
    e.kind = kind;
    e.id = id;
    e.code = code;
    e.down = down;
    e.value = value;
    e.position = position;
    return e;
}

// One event of every kind, with only the fields that kind carries set.
const std::vector<Input::QueuedEvent>& EveryKind() {
    // The order matters: SmallRecording cuts this list by index into frames of 5, 4, 0 and 4
    // events, and the read-back is compared index by index. A kind added here changes the last
    // frame's count, so the expected counts must follow. The touch id, 2^40 + 3, needs more than
    // 32 bits, so a format that narrowed ids would fail.
    static const std::vector<Input::QueuedEvent> events = {
        Ev(Kind::MOUSE_MOVE, 0, 0, false, 0, {10.5f, 20.25f}),
        Ev(Kind::MOUSE_BUTTON, 0, 1, true, 0, {3, 4}),
        Ev(Kind::MOUSE_WHEEL, 0, 0, false, -2.5f, {0, 0}),
        Ev(Kind::MOUSE_IN_WINDOW, 0, 0, true, 0, {0, 0}),
        Ev(Kind::TOUCH, (int64_t{1} << 40) + 3, 2, false, 0, {640, 360}),
        Ev(Kind::KEY, 0, static_cast<int32_t>(Key::ESCAPE), true, 0, {0, 0}),
        Ev(Kind::PAD_ADDED, 7, 0, false, 0, {0, 0}),
        Ev(Kind::PAD_REMOVED, 7, 0, false, 0, {0, 0}),
        Ev(Kind::PAD_BUTTON, 7, 6, true, 0, {0, 0}),
        Ev(Kind::PAD_AXIS, 7, 5, false, 0.75f, {0, 0}),
        Ev(Kind::CONTROL_STICK, 0, 1, false, 0, {-0.5f, 0.25f}),
        Ev(Kind::CONTROL_FIRE, 0, 0, true, 0, {0, 0}),
        Ev(Kind::RELEASE_ALL, 0, 0, false, 0, {0, 0}),
    };
    return events;
}

// Floats are compared exactly, because a recording has to give back the same value and not a near
// one. A NaN would make an event differ even from itself.
bool Same(const Input::QueuedEvent& a, const Input::QueuedEvent& b) {
    return a.kind == b.kind && a.id == b.id && a.code == b.code && a.down == b.down && a.value == b.value &&
           a.position == b.position;
}

// Reads the raw bytes: binary mode stops newline translation, and the stream-buffer iterator does
// not skip whitespace. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Four frames: every event kind spread over them, a screen size, a focus
// loss, two frame times, a checksum, and the end record.
std::vector<uint8_t> SmallRecording(const Path& file) {
    // The calls follow the file's order: Open first, then what happened in a frame, then EndFrame
    // to close that frame, and Finish last. The writer is still alive when the file is read at the
    // end, so Finish must already have put the bytes on disk.
    ReplayWriter w;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this function
    // returns one.
    EXPECT_EQ(w.Open(file, {{"seed", 5}, {"scene", "Downtown 1"}}), "");
    const auto& events = EveryKind();
    w.ScreenSize(1280, 720);
    for (size_t i = 0; i < 5; ++i) w.Event(events[i]);
    w.EndFrame(1.0f / 60.0f, std::nullopt);
    for (size_t i = 5; i < 9; ++i) w.Event(events[i]);
    w.Focus(false);
    // The only frame with a checksum. Its eight bytes all differ, so a swapped or lost byte shows.
    w.EndFrame(1.0f / 60.0f, 0x1122334455667788ull);
    // A frame with no events and no actions, which still has to come back as a frame of its own.
    w.EndFrame(0.02f, std::nullopt);
    for (size_t i = 9; i < events.size(); ++i) w.Event(events[i]);
    w.EndFrame(0.02f, std::nullopt);
    w.Finish(4, 0xABCDEFull);
    return ReadBytes(file);
}

TEST(ReplayFileTest, WhatIsWrittenReadsBackTheSame) {
    test::TempDir dir;
    // Nothing here makes the "r" folder, so opening the recording has to create it.
    const std::vector<uint8_t> bytes = SmallRecording(dir.Path() / "r" / "a.btreplay");
    ReplayData d;
    ASSERT_EQ(ParseReplay(bytes, d), "");
    EXPECT_EQ(d.header["scene"], "Downtown 1");
    EXPECT_EQ(d.cutShort, "");
    ASSERT_EQ(d.frames.size(), 4u);
    ASSERT_EQ(d.events.size(), EveryKind().size());
    for (size_t i = 0; i < d.events.size(); ++i)
        EXPECT_TRUE(Same(d.events[i], EveryKind()[i])) << "event " << i;
    // The running sum gives the expected first events 0, 5, 9 and 9: the empty third frame starts
    // where the fourth does.
    const uint32_t counts[] = {5, 4, 0, 4};
    const float seconds[] = {1.0f / 60.0f, 1.0f / 60.0f, 0.02f, 0.02f};
    uint32_t first = 0;
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(d.frames[f].firstEvent, first) << f;
        EXPECT_EQ(d.frames[f].eventCount, counts[f]) << f;
        EXPECT_EQ(d.frames[f].realSeconds, seconds[f]) << f;
        first += counts[f];
    }
    EXPECT_EQ(d.frames[1].checksum, 0x1122334455667788ull);
    // A frame written with nullopt must read back with no checksum at all, rather than with one of
    // zero.
    EXPECT_FALSE(d.frames[0].checksum || d.frames[2].checksum || d.frames[3].checksum);
    ASSERT_EQ(d.frames[0].actionCount, 1u);
    EXPECT_EQ(d.actions[0].kind, ReplayFrame::ActionKind::SCREEN);
    EXPECT_EQ(d.actions[0].width, 1280);
    EXPECT_EQ(d.actions[0].height, 720);
    ASSERT_EQ(d.frames[1].actionCount, 1u);
    // Actions of all frames lie in one list, so a frame's own are reached through its firstAction,
    // as its events are through firstEvent.
    EXPECT_EQ(d.actions[d.frames[1].firstAction].kind, ReplayFrame::ActionKind::FOCUS_LOST);
    EXPECT_TRUE(d.ended);
    EXPECT_EQ(d.endFrames, 4u);
    EXPECT_EQ(d.endChecksum, 0xABCDEFull);
}

TEST(ReplayFileTest, ARecordingCutAtAnyByteIsRefusedOrReadToItsLastWholeFrame) {
    test::TempDir dir;
    const std::vector<uint8_t> full = SmallRecording(dir.Path() / "a.btreplay");
    ReplayData whole;
    ASSERT_EQ(ParseReplay(full, whole), "");
    // The header is 8 bytes of magic, 1 of format, 4 of length and then the JSON text. Its size is
    // worked out by dumping the parsed header again, so this holds only while the writer dumps the
    // JSON in the same form.
    const size_t headerEnd = 8 + 1 + 4 + whole.header.dump().size();
    // Stops one byte short of the full size, so the end record is incomplete in every cut and
    // `ended` must stay false.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        ReplayData d;
        const std::string err = ParseReplay(part, d);
        // A cut exactly at headerEnd is already accepted: the header is whole, and the reading
        // gives no frames and a reason in cutShort.
        if (cut < headerEnd) {
            EXPECT_NE(err, "") << "cut at " << cut << " inside the header";
            continue;
        }
        ASSERT_EQ(err, "") << "cut at " << cut;
        EXPECT_FALSE(d.ended) << cut;
        EXPECT_NE(d.cutShort, "") << cut;
        ASSERT_LE(d.frames.size(), whole.frames.size()) << cut;
        // The frames read are the recording's first ones, whole.
        size_t events = 0;
        for (size_t f = 0; f < d.frames.size(); ++f) {
            EXPECT_EQ(d.frames[f].eventCount, whole.frames[f].eventCount) << cut;
            events += d.frames[f].eventCount;
        }
        // Events read before a cut inside a frame must be dropped again, or the list would hold
        // more than the frames account for.
        EXPECT_EQ(d.events.size(), events) << "no event of an unfinished frame is kept, cut at " << cut;
    }
}

TEST(ReplayFileTest, BrokenRecordsEndTheReadingThere) {
    test::TempDir dir;
    const std::vector<uint8_t> full = SmallRecording(dir.Path() / "a.btreplay");
    ReplayData whole;
    ASSERT_EQ(ParseReplay(full, whole), "");
    // Offset of the first record, right after the header text.
    const size_t body = 8 + 1 + 4 + whole.header.dump().size();
    // Each case overwrites one byte. Byte 12 is the highest of the little-endian length at 9 to
    // 12, so 0x7F there claims over two billion bytes. The last offset steps over the screen-size
    // record, a tag and four bytes, and then the first event's tag, to land on that event's kind.
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
        const char* refusal;  // "" when the reading simply stops
    } cases[] = {
        {"another magic", 0, 'X', "not a recording"},
        {"another format", 8, 9, "recording format 9, this program reads format 1"},
        {"a huge header length", 12, 0x7F, "the recording's header is too long"},
        {"an unknown record", body, 'Q', ""},
        {"an unknown event kind", body + 1 + 4 + 1, 200, ""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = full;
        bytes[c.at] = c.value;
        ReplayData d;
        EXPECT_EQ(ParseReplay(bytes, d), c.refusal) << c.what;
        // Damage after the header is not an error: parsing succeeds and stops there. Both such
        // cases hit the first frame, so no frame is left.
        if (c.refusal[0] == '\0') {
            EXPECT_TRUE(d.frames.empty()) << c.what;
            EXPECT_NE(d.cutShort, "") << c.what;
        }
    }
}

TEST(ReplayFileTest, EventsOutOfRangeAreRefusedBeforeTheyReachTheInput) {
    // Mostly values just past a valid range: stick 2 is refused while EveryKind has stick 1
    // accepted, and axis 6 while axis 5 is. Key 0 is refused too, so the valid keys do not start
    // at zero. A NaN position and the kind COUNT complete the list.
    const Input::QueuedEvent bad[] = {
        Ev(Kind::KEY, 0, static_cast<int32_t>(Key::COUNT), true, 0, {0, 0}),
        Ev(Kind::KEY, 0, 0, true, 0, {0, 0}),
        Ev(Kind::MOUSE_BUTTON, 0, 3, true, 0, {0, 0}),
        Ev(Kind::TOUCH, 1, 4, false, 0, {0, 0}),
        Ev(Kind::PAD_AXIS, 0, 6, false, 0.5f, {0, 0}),
        Ev(Kind::PAD_BUTTON, 0, 15, true, 0, {0, 0}),
        Ev(Kind::CONTROL_STICK, 0, 2, false, 0, {1, 0}),
        Ev(Kind::MOUSE_MOVE, 0, 0, false, 0, {std::numeric_limits<float>::quiet_NaN(), 0}),
        Ev(Kind::COUNT, 0, 0, false, 0, {0, 0}),
    };
    Input input;
    for (const auto& e : bad) EXPECT_FALSE(input.InjectEvent(e)) << static_cast<int>(e.kind) << " " << e.code;
    // The counterpart of the loop above: a check that refused everything would pass the first loop
    // and fail here.
    for (const auto& e : EveryKind()) EXPECT_TRUE(input.InjectEvent(e)) << static_cast<int>(e.kind);
}

// The tap sees every applied event in order, whoever injected it, and
// replaying what it saw into a fresh input state gives the same state.
TEST(ReplayFileTest, TappedEventsPlayedBackGiveTheSameInputState) {
    struct Seen {
        std::vector<Input::QueuedEvent> events;
        // The tap is a plain function pointer with a context pointer, so it has to be static and
        // gets its object back through `self`.
        static void Tap(void* self, const Input::QueuedEvent& e) {
            static_cast<Seen*>(self)->events.push_back(e);
        }
    } seen;
    Input original;
    // The input keeps a pointer to `seen`, which is declared first and so outlives it.
    original.SetEventTap(&Seen::Tap, &seen);
    original.InjectKey(Key::W, true);
    original.InjectTouch(42, PointerPhase::BEGAN, {100, 200});
    original.InjectStick(ControlStick::AIM, {0.0f, 2.0f});
    original.InjectFire(true);
    original.BeginFrame();
    ASSERT_EQ(seen.events.size(), 4u);
    Input copy;
    for (const auto& e : seen.events) ASSERT_TRUE(copy.InjectEvent(e));
    // Injected events only show in the input state after BeginFrame, so the copy needs its own
    // call before it is compared.
    copy.BeginFrame();
    EXPECT_TRUE(copy.KeyHeld(Key::W));
    ASSERT_EQ(copy.Pointers().size(), 1u);
    EXPECT_EQ(copy.Pointers()[0].position, glm::vec2(100, 200));
    // Compared with the original and not with {0, 2}, so the test holds whether or not the input
    // limits a stick's length.
    EXPECT_EQ(copy.Injected().aim, original.Injected().aim);
    EXPECT_TRUE(copy.Injected().fire);
}

}  // namespace
}  // namespace bt
