/*
 * Serializes one PlayerData into a binary object-graph stream, the record format that NrbfReader
 * parses. A builder writes the header and the root object directly, then drains a queue of pending
 * objects. Writing an object hands ids to its children, stores references to those ids and puts
 * the children on the queue, so references usually point forward to records that follow later. A
 * single id counter, a table of class metadata already written and the output buffer are shared by
 * all steps. Bytes are only appended, so the order of calls is the stream layout.
 */
#include "progress/nrbf/NrbfWriter.h"

#include <array>
#include <deque>
#include <string_view>

#include "progress/nrbf/CollectionGrowth.h"
#include "progress/nrbf/NrbfFormat.h"

namespace bt::nrbf {

namespace {

// Macros rather than constants, because adjacent string literals join at compile time and
// string_view constants would not. Each argument macro carries its own brackets; the names below
// add the outer pair, giving `1[[System.String, ...]].
#define BT_CORLIB "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089"
#define BT_STRING_ARG "[System.String, " BT_CORLIB "]"
#define BT_INT32_ARG "[System.Int32, " BT_CORLIB "]"
#define BT_GAME_LIB "Blocktide.Game, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"

constexpr std::string_view LIST_OF_WORLD_STATE =
    "System.Collections.Generic.List`1[[WorldState, " BT_GAME_LIB "]]";
constexpr std::string_view LIST_OF_STRING = "System.Collections.Generic.List`1[" BT_STRING_ARG "]";
constexpr std::string_view DICTIONARY =
    "System.Collections.Generic.Dictionary`2[" BT_STRING_ARG "," BT_INT32_ARG "]";
constexpr std::string_view COMPARER =
    "System.Collections.Generic.GenericEqualityComparer`1[" BT_STRING_ARG "]";
constexpr std::string_view PAIR =
    "System.Collections.Generic.KeyValuePair`2[" BT_STRING_ARG "," BT_INT32_ARG "]";
constexpr std::string_view PAIR_ARRAY =
    "System.Collections.Generic.KeyValuePair`2[" BT_STRING_ARG "," BT_INT32_ARG "][]";

#undef BT_CORLIB
#undef BT_STRING_ARG
#undef BT_INT32_ARG
#undef BT_GAME_LIB

// Class types whose metadata is written once and then reused by id.
enum class ClassKind : uint8_t {
    // The values index m_metadataIds, so they have to stay contiguous from zero.
    PLAYER_DATA,
    LIST_OF_WORLD_STATE,
    LIST_OF_STRING,
    DICTIONARY,
    COMPARER,
    PAIR,
    WORLD_STATE,
    // Not a type: it sizes the metadata table and must stay last.
    COUNT,
};

// Kinds of object that go through the queue. The root is missing because WriteRoot emits it
// directly, and pairs are missing because they are written inside their array.
enum class JobKind : uint8_t {
    LIST_OF_WORLD_STATE,
    LIST_OF_STRING,
    DICTIONARY,
    WORLD_STATE_ARRAY,
    STRING_ARRAY,
    COMPARER,
    PAIR_ARRAY,
    WORLD_STATE,
    INT32_ARRAY,
};

// One object waiting in the breadth-first queue with its already assigned id.
struct Job {
    JobKind Kind;
    int32_t Id;
    const void* Source = nullptr;  // the vector / record the object is made of
    // Set only for the two list kinds, where WriteJob dereferences it without a check; null for
    // the rest.
    const ListState* List = nullptr;
    int32_t Capacity = 0;  // array length, for `_items` arrays
};

// Good for a single Build: the metadata table and shared ids are not reset, and the buffer is
// moved out. It keeps a reference to the data, and queued jobs hold raw pointers into it, so the
// data must stay alive and unmodified until Build returns.
class StreamBuilder {
public:
    explicit StreamBuilder(const PlayerData& data) : m_data(data) { m_out.reserve(4096); }

    std::vector<uint8_t> Build() {
        // Serialization header: root id 1, header id -1, version 1.0.
        Byte(static_cast<uint8_t>(RecordType::SERIALIZED_STREAM_HEADER));
        Int32(1);
        Int32(-1);
        Int32(1);
        Int32(0);
        // Id 1 is already promised to the root by the header, so the counter resumes at 2, which
        // WriteRoot gives to the library.
        m_nextId = 2;
        WriteRoot(1);
        while (!m_queue.empty()) {
            // Copied out before the pop because WriteJob pushes new jobs while it still reads this
            // one.
            Job job = m_queue.front();
            m_queue.pop_front();
            WriteJob(job);
        }
        // Once the queue is empty, every id handed out by Enqueue has had its object written, so
        // the stream can be closed.
        Byte(static_cast<uint8_t>(RecordType::MESSAGE_END));
        return std::move(m_out);
    }

private:
    void Byte(uint8_t value) { m_out.push_back(value); }

    // Little-endian, whatever the host's byte order: 258 becomes 02 01 00 00 and -1 becomes FF FF
    // FF FF. The unsigned copy keeps the shifts free of sign extension.
    void Int32(int32_t value) {
        auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            m_out.push_back(static_cast<uint8_t>(bits >> shift));
        }
    }

    // Length prefix in 7-bit groups, low group first, with the high bit set while more follow. A
    // 300-byte text starts with AC 02: 300 | 0x80 truncates to AC, then 300 >> 7 is 2. The length
    // counts bytes, not characters, and an empty text is a single zero byte.
    void String(std::string_view text) {
        auto length = static_cast<uint32_t>(text.size());
        while (length >= 0x80) {
            m_out.push_back(static_cast<uint8_t>(length | 0x80));
            length >>= 7;
        }
        m_out.push_back(static_cast<uint8_t>(length));
        m_out.insert(m_out.end(), text.begin(), text.end());
    }

    void Record(RecordType type) { Byte(static_cast<uint8_t>(type)); }
    void Type(BinaryType type) { Byte(static_cast<uint8_t>(type)); }
    void Int32Type() { Byte(static_cast<uint8_t>(PrimitiveType::INT32)); }

    // Assigns the id right away, before the object is written, so the caller can store a reference
    // to it at once. Writes no bytes itself.
    int32_t Enqueue(JobKind kind, const void* source, const ListState* list = nullptr, int32_t capacity = 0) {
        int32_t id = m_nextId++;
        m_queue.push_back(Job{kind, id, source, list, capacity});
        return id;
    }

    void Reference(int32_t id) {
        Record(RecordType::MEMBER_REFERENCE);
        Int32(id);
    }

    // The string takes an id from the shared counter although the writer never refers back to it.
    // Equal texts are therefore written out in full each time, each under its own id.
    void InlineString(std::string_view text) {
        Record(RecordType::BINARY_OBJECT_STRING);
        Int32(m_nextId++);
        String(text);
    }

    // Fills the unused tail of an array with the shortest record for the run: 1 gives a lone null,
    // 3 gives the one-byte count form, 256 needs the four-byte form. Zero or negative counts write
    // nothing.
    void Nulls(int64_t count) {
        if (count <= 0) {
            return;
        }
        if (count == 1) {
            Record(RecordType::OBJECT_NULL);
        } else if (count <= 255) {
            Record(RecordType::OBJECT_NULL_MULTIPLE_256);
            Byte(static_cast<uint8_t>(count));
        } else {
            Record(RecordType::OBJECT_NULL_MULTIPLE);
            Int32(static_cast<int32_t>(count));
        }
    }

    // The order of names here fixes the order of the type bytes after it and of the values written
    // by WriteRoot or WriteJob; change them together.
    void ClassHeader(std::string_view name, std::initializer_list<std::string_view> members) {
        String(name);
        Int32(static_cast<int32_t>(members.size()));
        for (std::string_view member : members) {
            String(member);
        }
    }

    // Writes the class record opening: full metadata the first time a type is
    // met, a ClassWithId pointing at that first object afterwards.
    void ClassRecord(ClassKind kind, int32_t id) {
        // Zero means no metadata yet. That is unambiguous because real ids start at 1 and pair ids
        // are negative.
        int32_t& firstId = m_metadataIds[static_cast<size_t>(kind)];
        if (firstId != 0) {
            Record(RecordType::CLASS_WITH_ID);
            Int32(id);
            Int32(firstId);
            return;
        }
        firstId = id;
        switch (kind) {
            case ClassKind::PLAYER_DATA:
                Record(RecordType::CLASS_WITH_MEMBERS_AND_TYPES);
                Int32(id);
                ClassHeader("PlayerData", {"worldStatesList", "Coins", "activeWorldsCount", "activeCharacter",
                                           "weapons", "characters", "upgrades"});
                // One type byte per member comes first, then the extra details for those members
                // that need them, in the same order. activeCharacter is a plain string and has
                // none, so the details go from activeWorldsCount straight to weapons.
                for (BinaryType type : {BinaryType::SYSTEM_CLASS, BinaryType::PRIMITIVE,
                                        BinaryType::PRIMITIVE, BinaryType::STRING, BinaryType::SYSTEM_CLASS,
                                        BinaryType::SYSTEM_CLASS, BinaryType::SYSTEM_CLASS}) {
                    Type(type);
                }
                String(LIST_OF_WORLD_STATE);
                Int32Type();
                Int32Type();
                String(LIST_OF_STRING);
                String(LIST_OF_STRING);
                String(DICTIONARY);
                Int32(m_libraryId);
                break;
            case ClassKind::LIST_OF_WORLD_STATE:
                Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES);
                Int32(id);
                ClassHeader(LIST_OF_WORLD_STATE, {"_items", "_size", "_version"});
                Type(BinaryType::CLASS);
                Type(BinaryType::PRIMITIVE);
                Type(BinaryType::PRIMITIVE);
                String("WorldState[]");
                // Belongs to the WorldState[] member type above, which needs a name and a library.
                // The list class itself is a system class and carries no library id of its own.
                Int32(m_libraryId);
                Int32Type();
                Int32Type();
                break;
            case ClassKind::LIST_OF_STRING:
                Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES);
                Int32(id);
                ClassHeader(LIST_OF_STRING, {"_items", "_size", "_version"});
                // A string array needs no extra details, so only _size and _version add a
                // primitive type below.
                Type(BinaryType::STRING_ARRAY);
                Type(BinaryType::PRIMITIVE);
                Type(BinaryType::PRIMITIVE);
                Int32Type();
                Int32Type();
                break;
            case ClassKind::DICTIONARY:
                Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES);
                Int32(id);
                // The KeyValuePairs name, its type byte and its type name all hang on the same
                // flag, as does the value in WriteJob. If one of them disagreed, everything after
                // it would be misread.
                if (m_writePairs) {
                    ClassHeader(DICTIONARY, {"Version", "Comparer", "HashSize", "KeyValuePairs"});
                } else {
                    ClassHeader(DICTIONARY, {"Version", "Comparer", "HashSize"});
                }
                Type(BinaryType::PRIMITIVE);
                Type(BinaryType::SYSTEM_CLASS);
                Type(BinaryType::PRIMITIVE);
                if (m_writePairs) {
                    Type(BinaryType::SYSTEM_CLASS);
                }
                Int32Type();
                String(COMPARER);
                Int32Type();
                if (m_writePairs) {
                    String(PAIR_ARRAY);
                }
                break;
            case ClassKind::COMPARER:
                Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES);
                Int32(id);
                // No members, so neither type bytes nor values follow.
                ClassHeader(COMPARER, {});
                break;
            case ClassKind::PAIR:
                Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES);
                Int32(id);
                ClassHeader(PAIR, {"key", "value"});
                Type(BinaryType::STRING);
                Type(BinaryType::PRIMITIVE);
                Int32Type();
                break;
            case ClassKind::WORLD_STATE:
                Record(RecordType::CLASS_WITH_MEMBERS_AND_TYPES);
                Int32(id);
                ClassHeader("WorldState", {"scores", "worldNum"});
                Type(BinaryType::PRIMITIVE_ARRAY);
                Type(BinaryType::PRIMITIVE);
                // The first describes the elements of scores, the second the type of worldNum.
                Int32Type();
                Int32Type();
                Int32(m_libraryId);
                break;
            case ClassKind::COUNT:
                break;
        }
    }

    // The library record has to precede the root, whose metadata cites its id. The hash size and
    // the pairs flag are settled here, before any job runs, because both the dictionary's metadata
    // and its values depend on them.
    void WriteRoot(int32_t id) {
        m_libraryId = m_nextId++;
        Record(RecordType::BINARY_LIBRARY);
        Int32(m_libraryId);
        String(NrbfWriter::GAME_LIBRARY);

        m_hashSize = CollectionGrowth::HashSizeFor(m_data.UpgradesState.HashSize, m_data.upgrades.size());
        m_writePairs = m_hashSize > 0;

        ClassRecord(ClassKind::PLAYER_DATA, id);
        Reference(
            Enqueue(JobKind::LIST_OF_WORLD_STATE, &m_data.worldStatesList, &m_data.WorldStatesListState));
        // Primitive members are bare values with no record byte in front, since the class metadata
        // already gives their type.
        Int32(m_data.Coins);
        Int32(m_data.activeWorldsCount);
        InlineString(m_data.activeCharacter);
        Reference(Enqueue(JobKind::LIST_OF_STRING, &m_data.weapons, &m_data.WeaponsState));
        Reference(Enqueue(JobKind::LIST_OF_STRING, &m_data.characters, &m_data.CharactersState));
        Reference(Enqueue(JobKind::DICTIONARY, &m_data.upgrades));
    }

    // The `_items` member: a fresh array, or the one shared empty array per
    // element type that every never-filled list points at.
    int32_t ItemsId(JobKind arrayKind, const void* source, int32_t capacity, int32_t& sharedEmptyId) {
        // With capacity 0 the source goes unread, so it does not matter which list created the
        // shared array. If weapons and characters both have capacity 0, the second gets the id
        // made for the first and no second array is queued. The caller passes a separate id slot
        // per element type because the two arrays are different records.
        if (capacity > 0) {
            return Enqueue(arrayKind, source, nullptr, capacity);
        }
        if (sharedEmptyId == 0) {
            sharedEmptyId = Enqueue(arrayKind, source, nullptr, 0);
        }
        return sharedEmptyId;
    }

    // Writes one object and queues its children. Source is an untyped pointer, so each case must
    // cast to exactly the type its Enqueue call passed in.
    void WriteJob(const Job& job) {
        switch (job.Kind) {
            case JobKind::LIST_OF_WORLD_STATE:
            case JobKind::LIST_OF_STRING: {
                bool worlds = job.Kind == JobKind::LIST_OF_WORLD_STATE;
                size_t size = worlds ? static_cast<const std::vector<WorldState>*>(job.Source)->size()
                                     : static_cast<const std::vector<std::string>*>(job.Source)->size();
                // Elements plus trailing nulls must add up to the declared array length, which
                // holds only if this capacity is at least the size. For 3 strings and capacity 4,
                // the array job writes three strings and one null.
                int32_t capacity = CollectionGrowth::ListCapacityFor(job.List->Capacity, size);
                ClassRecord(worlds ? ClassKind::LIST_OF_WORLD_STATE : ClassKind::LIST_OF_STRING, job.Id);
                int32_t itemsId =
                    worlds ? ItemsId(JobKind::WORLD_STATE_ARRAY, job.Source, capacity, m_emptyWorldsId)
                           : ItemsId(JobKind::STRING_ARRAY, job.Source, capacity, m_emptyStringsId);
                Reference(itemsId);
                // The number of real elements; the array's own length is the capacity.
                Int32(static_cast<int32_t>(size));
                Int32(job.List->Version);
                break;
            }
            case JobKind::DICTIONARY:
                ClassRecord(ClassKind::DICTIONARY, job.Id);
                Int32(m_data.UpgradesState.Version);
                Reference(Enqueue(JobKind::COMPARER, nullptr));
                Int32(m_hashSize);
                if (m_writePairs) {
                    // No source is needed: there is one dictionary, and the array case reads
                    // m_data.upgrades directly.
                    Reference(Enqueue(JobKind::PAIR_ARRAY, nullptr));
                }
                break;
            case JobKind::COMPARER:
                ClassRecord(ClassKind::COMPARER, job.Id);
                break;
            case JobKind::WORLD_STATE_ARRAY: {
                const auto& worlds = *static_cast<const std::vector<WorldState>*>(job.Source);
                int32_t capacity = job.Capacity;
                Record(RecordType::BINARY_ARRAY);
                Int32(job.Id);
                Byte(static_cast<uint8_t>(BinaryArrayType::SINGLE));
                // One dimension, followed by its length.
                Int32(1);
                Int32(capacity);
                Type(BinaryType::CLASS);
                String("WorldState");
                Int32(m_libraryId);
                if (capacity > 0) {
                    // Iterates by reference because the queued job keeps the element's address; a
                    // copy would be gone by the time the job runs.
                    for (const WorldState& world : worlds) {
                        Reference(Enqueue(JobKind::WORLD_STATE, &world));
                    }
                    Nulls(static_cast<int64_t>(capacity) - static_cast<int64_t>(worlds.size()));
                }
                break;
            }
            case JobKind::STRING_ARRAY: {
                const auto& strings = *static_cast<const std::vector<std::string>*>(job.Source);
                int32_t capacity = job.Capacity;
                Record(RecordType::ARRAY_SINGLE_STRING);
                Int32(job.Id);
                Int32(capacity);
                if (capacity > 0) {
                    for (const std::string& text : strings) {
                        InlineString(text);
                    }
                    Nulls(static_cast<int64_t>(capacity) - static_cast<int64_t>(strings.size()));
                }
                break;
            }
            case JobKind::PAIR_ARRAY:
                Record(RecordType::BINARY_ARRAY);
                Int32(job.Id);
                Byte(static_cast<uint8_t>(BinaryArrayType::SINGLE));
                Int32(1);
                Int32(static_cast<int32_t>(m_data.upgrades.size()));
                Type(BinaryType::SYSTEM_CLASS);
                String(PAIR);
                // Pair ids come from the same counter, negated. If it stands at 20, the first pair
                // is -20 with full metadata and its key string is 21; the next pair is -22,
                // written as a ClassWithId pointing at -20, with key 23.
                for (const auto& [key, level] : m_data.upgrades) {
                    // Pairs are value records: written in place, negative id.
                    ClassRecord(ClassKind::PAIR, -(m_nextId++));
                    InlineString(key);
                    Int32(level);
                }
                break;
            case JobKind::WORLD_STATE: {
                const auto& world = *static_cast<const WorldState*>(job.Source);
                ClassRecord(ClassKind::WORLD_STATE, job.Id);
                Reference(Enqueue(JobKind::INT32_ARRAY, &world.scores));
                Int32(world.worldNum);
                break;
            }
            case JobKind::INT32_ARRAY: {
                // The element type and the length of 10 must match WorldState's scores field; the
                // void pointer hides a mismatch from the compiler.
                const auto& scores = *static_cast<const std::array<int32_t, 10>*>(job.Source);
                Record(RecordType::ARRAY_SINGLE_PRIMITIVE);
                Int32(job.Id);
                Int32(static_cast<int32_t>(scores.size()));
                Int32Type();
                for (int32_t score : scores) {
                    Int32(score);
                }
                break;
            }
        }
    }

    const PlayerData& m_data;
    std::vector<uint8_t> m_out;
    std::deque<Job> m_queue;
    // Id of the first object written for each ClassKind, which later objects of that kind cite
    // instead of repeating names and types.
    std::array<int32_t, static_cast<size_t>(ClassKind::COUNT)> m_metadataIds{};
    int32_t m_nextId = 1;
    int32_t m_libraryId = 0;
    int32_t m_hashSize = 0;
    bool m_writePairs = false;
    // Both stay 0 until a list with capacity 0 is met.
    int32_t m_emptyWorldsId = 0;
    int32_t m_emptyStringsId = 0;
};

}  // namespace

// The temporary builder lives until the full expression ends, so its reference to the caller's
// data is used only during this call.
std::vector<uint8_t> NrbfWriter::Write(const PlayerData& data) {
    return StreamBuilder(data).Build();
}

}  // namespace bt::nrbf
