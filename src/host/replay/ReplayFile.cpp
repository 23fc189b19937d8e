/*
 * Saves a run's input as a stream of tagged records and reads it back. After a magic, a format
 * byte and a JSON header with its length come one-letter records: E, S and P hold what happened
 * during a frame, F or T closes that frame, C adds a checksum to it and Z ends the run.
 * ReplayWriter gathers a frame's bytes, then passes them to a copy in memory and to the attached
 * files; ParseReplay rebuilds the frames. LayoutOf names the event fields for both directions, and
 * both must handle them in the same order.
 */
#include "host/replay/ReplayFile.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace bt {
namespace {

constexpr char MAGIC[8] = {'B', 'T', 'R', 'E', 'P', 'L', 'A', 'Y'};
// Raise this when the layout of a record changes: ParseReplay refuses every other number instead
// of misreading the bytes.
constexpr uint8_t FORMAT = 1;
// A header is a few hundred bytes; anything near this is not one.
constexpr uint32_t MAX_HEADER = 64 * 1024;
// Five minutes take a few hundred kilobytes; refuse to read giants.
constexpr uintmax_t MAX_FILE = 512ull * 1024 * 1024;

using Kind = Input::EventKind;

// Which fields an event kind carries after its kind byte.
struct Layout {
    bool id32 = false, id64 = false, code = false, down = false, value = false, position = false;
};

// Shared by ReplayWriter::Event and ReadEvent. A KEY event, for example, has code and down, so
// with its tag it takes four bytes: 'E', kind, code, down. Changing a case changes how existing
// recordings are read.
Layout LayoutOf(Kind k) {
    Layout l;
    switch (k) {
        case Kind::MOUSE_MOVE:
            l.position = true;
            break;
        case Kind::MOUSE_BUTTON:
            l.code = l.down = l.position = true;
            break;
        case Kind::MOUSE_WHEEL:
            l.value = true;
            break;
        case Kind::MOUSE_IN_WINDOW:
            l.down = true;
            break;
        case Kind::TOUCH:
            l.id64 = l.code = l.position = true;
            break;
        case Kind::KEY:
            l.code = l.down = true;
            break;
        case Kind::PAD_ADDED:
        case Kind::PAD_REMOVED:
            l.id32 = true;
            break;
        case Kind::PAD_BUTTON:
            l.id32 = l.code = l.down = true;
            break;
        case Kind::PAD_AXIS:
            l.id32 = l.code = l.value = true;
            break;
        case Kind::CONTROL_STICK:
            l.code = l.position = true;
            break;
        case Kind::CONTROL_FIRE:
            l.down = true;
            break;
        case Kind::RELEASE_ALL:
        case Kind::COUNT:
            break;
    }
    return l;
}

// Reads values in sequence from a byte vector it only refers to, so the vector must outlive it.
// The start must not lie past the end; from there m_at never passes it, which keeps the
// subtraction in Get from wrapping. A failed Get moves nothing.
class Cursor {
public:
    Cursor(const std::vector<uint8_t>& bytes, size_t at) : m_bytes(bytes), m_at(at) {}
    size_t At() const { return m_at; }
    bool Done() const { return m_at >= m_bytes.size(); }
    template <typename T>
    bool Get(T& v) {
        if (m_bytes.size() - m_at < sizeof v) return false;
        // Values sit unaligned between one-byte tags, so they are copied out, in the machine's own
        // byte order.
        std::memcpy(&v, m_bytes.data() + m_at, sizeof v);
        m_at += sizeof v;
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at;
};

// Called once the 'E' tag is read. The event is reset first, so fields its kind does not carry
// hold their defaults. On false the cursor may stand inside the record, and reading cannot go on
// from there.
bool ReadEvent(Cursor& c, Input::QueuedEvent& e) {
    uint8_t kind = 0;
    if (!c.Get(kind) || kind >= static_cast<uint8_t>(Kind::COUNT)) return false;
    e = Input::QueuedEvent{};
    e.kind = static_cast<Kind>(kind);
    const Layout l = LayoutOf(e.kind);
    if (l.id32) {
        int32_t id = 0;
        if (!c.Get(id)) return false;
        e.id = id;
    }
    if (l.id64 && !c.Get(e.id)) return false;
    if (l.code) {
        uint8_t code = 0;
        if (!c.Get(code)) return false;
        e.code = code;
    }
    if (l.down) {
        uint8_t down = 0;
        if (!c.Get(down) || down > 1) return false;
        e.down = down == 1;
    }
    if (l.value && !c.Get(e.value)) return false;
    if (l.position && (!c.Get(e.position.x) || !c.Get(e.position.y))) return false;
    return true;
}

}  // namespace

// ---- writing ------------------------------------------------------------

ReplayWriter::~ReplayWriter() {
    // A file still open here gets no end record, so ParseReplay will report it as cut short.
    for (Sink& sink : m_files) {
        if (sink.file != nullptr) std::fclose(sink.file);
    }
}

// Has to run first: until then Attach returns an error and the recording calls do nothing. The
// header goes through Flush like a frame, which makes it the start of m_memory.
void ReplayWriter::Begin(const nlohmann::json& header) {
    m_begun = true;
    // About forty minutes of play before the memory grows.
    m_memory.reserve(4 * 1024 * 1024);
    m_frame.reserve(64 * 1024);
    const std::string text = header.dump();
    Put(MAGIC, sizeof MAGIC);
    PutValue(FORMAT);
    PutValue(static_cast<uint32_t>(text.size()));
    Put(text.data(), text.size());
    Flush();
}

// An empty string means success. A file already open in the slot is closed first, without an end
// record.
std::string ReplayWriter::Attach(const Path& file, size_t slot) {
    if (!m_begun) return file.string() + ": no recording under way";
    Sink& sink = m_files.at(slot);
    if (sink.file != nullptr) std::fclose(sink.file);
    sink = Sink{};
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return file.string() + ": cannot create the recording: " + std::strerror(errno);
    // Copying m_memory gives a file attached in mid-run everything from the header on. Bytes still
    // in m_frame are not part of it and arrive with the next Flush, so nothing is written twice.
    if (std::fwrite(m_memory.data(), 1, m_memory.size(), f) != m_memory.size() || std::fflush(f) != 0) {
        std::fclose(f);
        return file.string() + ": cannot write the recording";
    }
    sink.file = f;
    sink.path = file;
    return {};
}

// If the file cannot be created the error is returned, but Begin has run and the recording goes on
// in memory.
std::string ReplayWriter::Open(const Path& file, const nlohmann::json& header) {
    Begin(header);
    return Attach(file);
}

void ReplayWriter::Put(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_frame.insert(m_frame.end(), p, p + n);
}

// Called once per frame, so files grow by whole frames and fflush hands each one to the system at
// once. A failing file sets m_failed while the others still get their bytes.
void ReplayWriter::Flush() {
    if (m_frame.empty()) return;
    m_memory.insert(m_memory.end(), m_frame.begin(), m_frame.end());
    for (Sink& sink : m_files) {
        if (sink.file == nullptr) continue;
        if (std::fwrite(m_frame.data(), 1, m_frame.size(), sink.file) != m_frame.size() ||
            std::fflush(sink.file) != 0) {
            m_failed = true;
        }
    }
    m_size += m_frame.size();
    m_frame.clear();
}

// The fields must go out in the order ReadEvent takes them. The code is stored in one byte, so
// only 0..255 comes back unchanged.
void ReplayWriter::Event(const Input::QueuedEvent& e) {
    if (!m_begun) return;
    PutValue('E');
    PutValue(static_cast<uint8_t>(e.kind));
    const Layout l = LayoutOf(e.kind);
    if (l.id32) PutValue(static_cast<int32_t>(e.id));
    if (l.id64) PutValue(e.id);
    if (l.code) PutValue(static_cast<uint8_t>(e.code));
    if (l.down) PutValue(static_cast<uint8_t>(e.down ? 1 : 0));
    if (l.value) PutValue(e.value);
    if (l.position) {
        PutValue(e.position.x);
        PutValue(e.position.y);
    }
}

void ReplayWriter::ScreenSize(int width, int height) {
    if (!m_begun) return;
    PutValue('S');
    PutValue(static_cast<uint16_t>(width));
    PutValue(static_cast<uint16_t>(height));
}

void ReplayWriter::Focus(bool gained) {
    if (!m_begun) return;
    PutValue('P');
    PutValue(static_cast<uint8_t>(gained ? 1 : 0));
}

// A frame time equal to the last one costs the single byte 'F'; a new one is 'T' and the float.
// Times of 0.01, 0.01 and 0.02 at the start of a run give T, F, T, or 5 + 1 + 5 = 11 bytes.
void ReplayWriter::EndFrame(float realSeconds, std::optional<uint64_t> checksum) {
    if (!m_begun) return;
    if (m_lastSeconds && *m_lastSeconds == realSeconds) {
        PutValue('F');
    } else {
        PutValue('T');
        PutValue(realSeconds);
        m_lastSeconds = realSeconds;
    }
    // Comes after the frame record because the reader gives a checksum to the last frame closed.
    if (checksum) {
        PutValue('C');
        PutValue(*checksum);
    }
    Flush();
}

// Writes 1 + 8 + 8 = 17 bytes straight to this slot's file and not to m_memory, so recording can
// go on in other slots. Bytes still in m_frame do not reach this file, so call it after EndFrame.
void ReplayWriter::Finish(uint64_t frames, uint64_t checksum, size_t slot) {
    Sink& sink = m_files.at(slot);
    if (sink.file == nullptr) return;
    char end[1 + 2 * sizeof(uint64_t)] = {'Z'};
    std::memcpy(end + 1, &frames, sizeof frames);
    std::memcpy(end + 1 + sizeof frames, &checksum, sizeof checksum);
    if (std::fwrite(end, 1, sizeof end, sink.file) != sizeof end) m_failed = true;
    std::fclose(sink.file);
    sink.file = nullptr;
}

// ---- reading ------------------------------------------------------------

std::string ParseReplay(const std::vector<uint8_t>& bytes, ReplayData& out) {
    // A bad header returns an error text. From the first record on, damage is not an error: the
    // complete frames read so far stay, cutShort says why and where reading stopped, and the
    // result is an empty string.
    out = ReplayData{};
    if (bytes.size() < sizeof MAGIC || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) {
        return "not a recording";
    }
    Cursor c(bytes, sizeof MAGIC);
    uint8_t format = 0;
    uint32_t length = 0;
    if (!c.Get(format)) return "the recording ends inside its header";
    if (format != FORMAT) {
        return "recording format " + std::to_string(format) + ", this program reads format " +
               std::to_string(FORMAT);
    }
    if (!c.Get(length)) return "the recording ends inside its header";
    if (length > MAX_HEADER) return "the recording's header is too long";
    if (bytes.size() - c.At() < length) return "the recording ends inside its header";
    const auto* text = reinterpret_cast<const char*>(bytes.data() + c.At());
    out.header = nlohmann::json::parse(text, text + length, nullptr, false);
    if (out.header.is_discarded() || !out.header.is_object())
        return "the recording's header is not a JSON object";
    Cursor r(bytes, c.At() + length);

    ReplayFrame frame;
    std::optional<float> seconds;
    const auto cut = [&](const char* why) {
        // The position is where reading stopped, past the tag and any fields already taken, not
        // the start of the record.
        out.cutShort = std::string(why) + " at byte " + std::to_string(r.At());
        // Events of a frame whose end is missing never ran.
        out.events.resize(frame.firstEvent);
        out.actions.resize(frame.firstAction);
    };
    while (!r.Done()) {
        char tag = 0;
        r.Get(tag);
        switch (tag) {
            case 'E': {
                Input::QueuedEvent e;
                if (!ReadEvent(r, e)) {
                    cut("a cut or broken event");
                    return {};
                }
                out.events.push_back(e);
                ++frame.eventCount;
                break;
            }
            case 'S': {
                uint16_t w = 0, h = 0;
                if (!r.Get(w) || !r.Get(h) || w == 0 || h == 0) {
                    cut("a cut or broken screen size");
                    return {};
                }
                out.actions.push_back({ReplayFrame::ActionKind::SCREEN, w, h});
                ++frame.actionCount;
                break;
            }
            case 'P': {
                uint8_t gained = 0;
                if (!r.Get(gained) || gained > 1) {
                    cut("a cut or broken focus change");
                    return {};
                }
                out.actions.push_back({gained == 1 ? ReplayFrame::ActionKind::FOCUS_GAINED
                                                   : ReplayFrame::ActionKind::FOCUS_LOST,
                                       0, 0});
                ++frame.actionCount;
                break;
            }
            case 'T': {
                float s = 0.0f;
                if (!r.Get(s) || !std::isfinite(s) || s < 0.0f) {
                    cut("a cut or broken frame time");
                    return {};
                }
                seconds = s;
                [[fallthrough]];
            }
            case 'F': {
                // An 'F' repeats the time of an earlier 'T', so one must have come before it.
                if (!seconds) {
                    cut("a frame without a frame time");
                    return {};
                }
                frame.realSeconds = *seconds;
                out.frames.push_back(frame);
                frame = ReplayFrame{};
                // The next frame's range starts where this one ended: after a first frame with 3
                // events, firstEvent is 3.
                frame.firstEvent = static_cast<uint32_t>(out.events.size());
                frame.firstAction = static_cast<uint32_t>(out.actions.size());
                break;
            }
            case 'C': {
                uint64_t sum = 0;
                if (out.frames.empty() || !r.Get(sum)) {
                    cut("a cut or misplaced checksum");
                    return {};
                }
                out.frames.back().checksum = sum;
                break;
            }
            case 'Z': {
                uint64_t frames = 0, sum = 0;
                if (!r.Get(frames) || !r.Get(sum)) {
                    cut("a cut end record");
                    return {};
                }
                out.ended = true;
                out.endFrames = frames;
                out.endChecksum = sum;
                // Input after the last closed frame is dropped, as in cut. Bytes behind the end
                // record are not read.
                out.events.resize(frame.firstEvent);
                out.actions.resize(frame.firstAction);
                return {};
            }
            default: {
                cut("an unknown record");
                return {};
            }
        }
    }
    // All records were whole, but no 'Z' came, as when the program stopped before Finish.
    cut("the end of the file before the run's end");
    return {};
}

std::string ReadReplayFile(const Path& file, ReplayData& out) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return file.string() + ": " + ec.message();
    if (size > MAX_FILE) return file.string() + ": too large for a recording";
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Also fails when the file could not be opened. An empty file passes here and ParseReplay
    // turns it away as not a recording.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return file.string() + ": cannot read it";
    }
    if (std::string err = ParseReplay(bytes, out); !err.empty()) return file.string() + ": " + err;
    return {};
}

}  // namespace bt
