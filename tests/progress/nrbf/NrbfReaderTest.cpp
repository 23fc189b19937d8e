/*
 * Feeds the reader byte streams assembled record by record and checks what comes back.
 * HandMadeSave builds one complete save, and a Tweak spoils a single spot in it, so the same bytes
 * serve the success test and the extraction errors. The stream error cases instead write a few
 * records after a header and expect ReadGraph to refuse them with a given reason. The last tests
 * cover configurable limits and primitive kinds that a save does not use. Both readers return an
 * empty result plus an error text on failure, so the tests check the result before using it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/NrbfWriter.h"
#include "progress/nrbf/TestPrinters.h"
#include "progress/nrbf/TestStream.h"

namespace bt::nrbf {
namespace {

using test::TestStream;

// Each value changes one place in HandMadeSave and leaves the stream well formed at record level,
// so that the failure comes from turning the graph into PlayerData and not from parsing.
enum class Tweak {
    NONE,
    NO_UPGRADES_MEMBER,
    COINS_AS_STRING,
    LIST_REFERS_TO_ROOT,
    SIZE_TOO_LARGE,
    SCORES_TOO_SHORT,
    DUPLICATE_KEY,
    NULL_WEAPON,
    CHARACTER_IS_NUMBER,
};

// A save stream written by hand with a different library and different type
// names, exercising: untyped and typed class records, class metadata reused
// by id (also across untyped records and negative value-record ids), forward
// member references, a string reused by reference (also as a table key),
// both null-run records, BinaryArray of primitives and of classes, members in
// another order, and no `_version` / "Comparer" members.
std::vector<uint8_t> HandMadeSave(Tweak tweak = Tweak::NONE) {
    TestStream s;
    s.Header(1).Library(2, "Other.Save.Lib, Version=3.1.0.0");
    s.Record(RecordType::CLASS_WITH_MEMBERS)
        .Info(1, "Save.Root",
              {"worldStatesList", "Coins", "activeWorldsCount", "activeCharacter", "weapons", "characters",
               tweak == Tweak::NO_UPGRADES_MEMBER ? "upgradez" : "upgrades"})
        .Int32(2);
    // The members follow in the order of the name list above. Object 10 is the world list;
    // pointing at 1 instead makes the root its own member, which is the reference cycle the test
    // expects.
    s.Ref(tweak == Tweak::LIST_REFERS_TO_ROOT ? 1 : 10);
    if (tweak == Tweak::COINS_AS_STRING) {
        // Id 99 is used nowhere else in the stream, so the string record itself is valid and only
        // the type of Coins is wrong.
        s.Str(99, "77");
    } else {
        // The root record carries no member types, so a primitive value has to bring its own type
        // tag. Members of typed records are written as bare Int32 values instead.
        s.TypedInt(77);
    }
    s.TypedInt(2);
    if (tweak == Tweak::CHARACTER_IS_NUMBER) {
        s.TypedInt(5);
    } else {
        s.Ref(30);  // defined much later, inside the characters array
    }
    // Weapons, characters and upgrades, all defined further down.
    s.Ref(20).Ref(25).Ref(40);

    // World list: typed system class, `_items` an object array of 260.
    s.Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES)
        .Info(10, "Lists.Worlds", {"_items", "_size", "_version"});
    // The type bytes of all members come first, then the extra type information in the same order.
    // An object array needs none, so the two primitive tags belong to _size and _version.
    s.Type(BinaryType::OBJECT_ARRAY).Type(BinaryType::PRIMITIVE).Type(BinaryType::PRIMITIVE);
    s.Prim(PrimitiveType::INT32).Prim(PrimitiveType::INT32);
    // _items, _size and _version. The value 261 is one more than the array length of 260, the
    // smallest size that is out of range.
    s.Ref(11).Int32(tweak == Tweak::SIZE_TOO_LARGE ? 261 : 2).Int32(9);

    // The 260 slots must be filled exactly: two worlds, then null runs of 255 and 3. The first run
    // is the largest its one-byte count can hold, so the rest needs the record with a four-byte
    // count.
    s.Record(RecordType::ARRAY_SINGLE_OBJECT).Int32(11).Int32(260);
    s.Record(RecordType::CLASS_WITH_MEMBERS_AND_TYPES).Info(12, "Game.World", {"scores", "worldNum"});
    // The first INT32 is the element type of the scores array, the second the type of worldNum.
    s.Type(BinaryType::PRIMITIVE_ARRAY)
        .Type(BinaryType::PRIMITIVE)
        .Prim(PrimitiveType::INT32)
        .Prim(PrimitiveType::INT32);
    // Library id 2, then the values of the first world: scores in object 13 and worldNum 1.
    s.Int32(2).Ref(13).Int32(1);
    // The second world, object 14, borrows names and types from object 12. Since that metadata is
    // typed, worldNum is again a bare Int32.
    s.Record(RecordType::CLASS_WITH_ID).Int32(14).Int32(12).Ref(15).Int32(2);
    s.Record(RecordType::OBJECT_NULL_MULTIPLE_256).Byte(255);
    s.Record(RecordType::OBJECT_NULL_MULTIPLE).Int32(3);

    if (tweak == Tweak::SCORES_TOO_SHORT) {
        s.Int32Array(13, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    } else {
        s.Int32Array(13, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    }
    // The same kind of data as object 13 in the more general array record: id 15, single
    // dimension, rank 1, length 10. The element type follows, and then the elements without any
    // record headers.
    s.Record(RecordType::BINARY_ARRAY)
        .Int32(15)
        .Byte(static_cast<uint8_t>(BinaryArrayType::SINGLE))
        .Int32(1)
        .Int32(10);
    s.Type(BinaryType::PRIMITIVE).Prim(PrimitiveType::INT32);
    for (int32_t i = 0; i < 10; ++i) {
        s.Int32(-i * 100);
    }

    // Weapons: untyped system class, members in another order.
    s.Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS).Info(20, "Lists.Strings", {"_size", "_items"});
    // The array has four slots and the last is null. With a size of 3 that slot is spare capacity;
    // with 4 it counts as an entry, and the reader must complain about weapons[3].
    s.TypedInt(tweak == Tweak::NULL_WEAPON ? 4 : 3).Ref(21);
    s.Record(RecordType::ARRAY_SINGLE_STRING).Int32(21).Int32(4);
    // The second slot refers back to string 22, so "pistol" appears twice in the list but once in
    // the stream.
    s.Str(22, "pistol").Ref(22).Str(23, "刀").Null();

    // Characters reuse the untyped metadata of the weapons list.
    s.Record(RecordType::CLASS_WITH_ID).Int32(25).Int32(20).TypedInt(1).Ref(26);
    // String 30 is defined here, which finally resolves the activeCharacter reference written in
    // the root.
    s.Record(RecordType::ARRAY_SINGLE_STRING).Int32(26).Int32(1).Str(30, "Tavik");

    // Table without a comparer member; pairs with negative ids.
    s.Record(RecordType::CLASS_WITH_MEMBERS)
        .Info(40, "Tables.Levels", {"Version", "HashSize", "KeyValuePairs"})
        .Int32(2);
    s.TypedInt(3).TypedInt(3).Ref(41);
    s.Record(RecordType::BINARY_ARRAY).Int32(41).Byte(0).Int32(1).Int32(2);
    // An array of classes names its element class and the library, here id 2, before the elements.
    s.Type(BinaryType::CLASS).String("Tables.Pair").Int32(2);
    // The pair sits inline in the array under a negative id, as value records do. The next pair
    // uses -42 as its metadata id, so the reader has to look up negative ids as well.
    s.Record(RecordType::CLASS_WITH_MEMBERS_AND_TYPES).Info(-42, "Tables.Pair", {"key", "value"});
    s.Type(BinaryType::STRING).Type(BinaryType::PRIMITIVE).Prim(PrimitiveType::INT32).Int32(2);
    s.Str(43, "health").Int32(5);
    s.Record(RecordType::CLASS_WITH_ID).Int32(-44).Int32(-42);
    if (tweak == Tweak::DUPLICATE_KEY) {
        // The key is the same string object as the first pair's key, so the duplicate must be
        // found by comparing keys after references are resolved.
        s.Ref(43);
    } else {
        s.Ref(22);
    }
    s.Int32(1);
    s.End();
    return s.Bytes;
}

TEST(NrbfReaderTest, ReadsHandMadeStreamWithEveryRecordKind) {
    ReadResult result = NrbfReader::ReadPlayerData(HandMadeSave());
    ASSERT_TRUE(result.Data) << result.Error;
    const PlayerData& data = *result.Data;

    ASSERT_EQ(data.worldStatesList.size(), 2u);
    EXPECT_EQ(data.worldStatesList[0].scores, (std::array<int32_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(data.worldStatesList[0].worldNum, 1);
    EXPECT_EQ(data.worldStatesList[1].scores,
              (std::array<int32_t, 10>{0, -100, -200, -300, -400, -500, -600, -700, -800, -900}));
    EXPECT_EQ(data.worldStatesList[1].worldNum, 2);
    // Capacity is the length of the _items array, 260, and not the two entries in use; 9 is the
    // stored _version.
    EXPECT_EQ(data.WorldStatesListState, (ListState{260, 9}));
    EXPECT_EQ(data.Coins, 77);
    EXPECT_EQ(data.activeWorldsCount, 2);
    EXPECT_EQ(data.activeCharacter, "Tavik");
    EXPECT_EQ(data.weapons, (std::vector<std::string>{"pistol", "pistol", "刀"}));
    // The weapons class has no _version member, so the counter reads as 0 while the capacity still
    // comes from the four-slot array.
    EXPECT_EQ(data.WeaponsState, (ListState{4, 0}));
    EXPECT_EQ(data.characters, (std::vector<std::string>{"Tavik"}));
    EXPECT_EQ(data.CharactersState, (ListState{1, 0}));
    EXPECT_EQ(data.upgrades, (std::vector<std::pair<std::string, int32_t>>{{"health", 5}, {"pistol", 1}}));
    // Both values are the stored Version and HashSize. They are not recomputed from the two pairs.
    EXPECT_EQ(data.UpgradesState, (DictionaryState{3, 3}));

    // Whatever the source looked like, our own stream keeps every value.
    ReadResult again = NrbfReader::ReadPlayerData(NrbfWriter::Write(data));
    ASSERT_TRUE(again.Data) << again.Error;
    EXPECT_EQ(*again.Data, data);
}

// Error is the whole message, compared exactly, so the member path in it is part of what is
// tested.
struct ExtractionCase {
    const char* Name;
    Tweak Change;
    const char* Error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ExtractionCase& c, std::ostream* out) {
    *out << c.Name;
}

class NrbfExtractionErrorTest : public ::testing::TestWithParam<ExtractionCase> {};

TEST_P(NrbfExtractionErrorTest, NamesTheBadMember) {
    ReadResult result = NrbfReader::ReadPlayerData(HandMadeSave(GetParam().Change));
    EXPECT_FALSE(result.Data);
    EXPECT_EQ(result.Error, GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NrbfExtractionErrorTest,
    ::testing::Values(
        ExtractionCase{"MissingMember", Tweak::NO_UPGRADES_MEMBER, "PlayerData: missing member 'upgrades'"},
        ExtractionCase{"WrongPrimitive", Tweak::COINS_AS_STRING, "PlayerData.Coins: expected an Int32"},
        ExtractionCase{"Cycle", Tweak::LIST_REFERS_TO_ROOT,
                       "PlayerData.worldStatesList: reference cycle through object 1"},
        ExtractionCase{"SizePastItems", Tweak::SIZE_TOO_LARGE,
                       "PlayerData.worldStatesList._size: 261 is outside the array of 260"},
        ExtractionCase{"ShortScores", Tweak::SCORES_TOO_SHORT,
                       "PlayerData.worldStatesList[0].scores: expected an Int32 array of length 10"},
        ExtractionCase{"DuplicateKey", Tweak::DUPLICATE_KEY,
                       "PlayerData.upgrades.KeyValuePairs[1]: duplicate key 'health'"},
        ExtractionCase{"NullInsideSize", Tweak::NULL_WEAPON,
                       "PlayerData.weapons[3]: expected a string, found null"},
        ExtractionCase{"PrimitiveForString", Tweak::CHARACTER_IS_NUMBER,
                       "PlayerData.activeCharacter: expected a string, found a primitive value"}),
    [](const auto& info) { return std::string(info.param.Name); });

// One malformed stream. Body also writes the end record itself, which lets cases such as
// NoMessageEnd leave it out.
struct StreamCase {
    const char* Name;
    std::function<void(TestStream&)> Body;  // records between header and end
    const char* Error;                      // expected substring
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.Name;
}

class NrbfStreamErrorTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(NrbfStreamErrorTest, RejectsWithReason) {
    TestStream s;
    // The header names object 1 as the root. Cases that define object 1 therefore fail for their
    // own reason and not for a missing root.
    s.Header(1);
    GetParam().Body(s);
    GraphResult result = NrbfReader::ReadGraph(s.Bytes);
    EXPECT_FALSE(result.Graph);
    // Only a part of the message is compared, so the reader may add details such as a position
    // without breaking the cases.
    EXPECT_NE(result.Error.find(GetParam().Error), std::string::npos) << result.Error;
}

// Writes arrays of length 1, each being the only element of the one before, with ids 1 to depth. A
// single null fills the innermost array, so the stream is complete and depth is all that can be
// wrong with it.
void NestedArrays(TestStream& s, int depth) {
    for (int i = 0; i < depth; ++i) {
        s.Record(RecordType::ARRAY_SINGLE_OBJECT).Int32(i + 1).Int32(1);
    }
    s.Null().End();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NrbfStreamErrorTest,
    ::testing::Values(
        StreamCase{"DuplicateId", [](TestStream& s) { s.Str(1, "a").Str(1, "b").End(); },
                   "duplicate object id 1"},
        StreamCase{
            "UnresolvedReference",
            [](TestStream& s) { s.Record(RecordType::ARRAY_SINGLE_OBJECT).Int32(1).Int32(1).Ref(7).End(); },
            "reference to undefined object 7"},
        StreamCase{
            "InvalidUtf8",
            [](TestStream& s) {
                // C0 AF is an overlong two-byte form of "/". A decoder that only combines the
                // payload bits would accept it.
                s.Record(RecordType::BINARY_OBJECT_STRING).Int32(1).Byte(2).Byte(0xC0).Byte(0xAF).End();
            },
            "not valid UTF-8"},
        StreamCase{
            "Surrogate",
            [](TestStream& s) {
                // ED A0 80 would decode to U+D800, a lone surrogate, which UTF-8 does not allow.
                s.Record(RecordType::BINARY_OBJECT_STRING).Int32(1).Byte(3).Byte(0xED).Byte(0xA0).Byte(0x80);
                s.End();
            },
            "not valid UTF-8"},
        StreamCase{"StringPastEnd",
                   [](TestStream& s) { s.Record(RecordType::BINARY_OBJECT_STRING).Int32(1).Byte(90); },
                   "runs past the end"},
        StreamCase{"StringLengthTooLong",
                   [](TestStream& s) {
                       s.Record(RecordType::BINARY_OBJECT_STRING).Int32(1);
                       // The length prefix holds seven bits per byte. Four bytes give 28 bits, so
                       // a fifth may add only three more before the value leaves the positive
                       // Int32 range; 7F adds seven.
                       s.Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0x7F);
                   },
                   "string length out of range"},
        StreamCase{"HugePrimitiveArray",
                   [](TestStream& s) {
                       // 2147483647 elements of eight bytes would need about 17 GB, while the
                       // stream ends a few bytes later.
                       s.Record(RecordType::ARRAY_SINGLE_PRIMITIVE).Int32(1).Int32(0x7FFFFFFF);
                       s.Prim(PrimitiveType::INT64).End();
                   },
                   "runs past the end"},
        StreamCase{"NullRunBomb",
                   [](TestStream& s) {
                       // The null run has exactly the length of the array, so the stream is
                       // consistent. A few bytes stand for over two billion elements, and only the
                       // limit on the total number of elements refuses them.
                       s.Record(RecordType::ARRAY_SINGLE_OBJECT).Int32(1).Int32(0x7FFFFFFF);
                       s.Record(RecordType::OBJECT_NULL_MULTIPLE).Int32(0x7FFFFFFF).End();
                   },
                   "too many members and array elements"},
        StreamCase{"HugeRectangularArray",
                   [](TestStream& s) {
                       s.Record(RecordType::BINARY_ARRAY).Int32(1).Byte(2).Int32(3);
                       // 4096 * 4096 * 4096 is 2^36. In 32-bit arithmetic the product would wrap
                       // to 0 and look like an empty array, so the size has to be computed in a
                       // wider type or checked at each step.
                       s.Int32(4096).Int32(4096).Int32(4096).Type(BinaryType::OBJECT).End();
                   },
                   "array too large"},
        StreamCase{"NullRunPastArray",
                   [](TestStream& s) {
                       s.Record(RecordType::ARRAY_SINGLE_STRING).Int32(1).Int32(3);
                       // Four nulls for three slots.
                       s.Record(RecordType::OBJECT_NULL_MULTIPLE_256).Byte(4).End();
                   },
                   "null run longer than the rest of the array"},
        StreamCase{"DeepNesting", [](TestStream& s) { NestedArrays(s, 200); }, "nested too deeply"},
        StreamCase{"TrailingBytes", [](TestStream& s) { s.Str(1, "a").End().Byte(0); },
                   "bytes after MessageEnd"},
        StreamCase{"UnknownMetadata",
                   [](TestStream& s) { s.Record(RecordType::CLASS_WITH_ID).Int32(1).Int32(5).End(); },
                   "unknown metadata id 5"},
        StreamCase{
            "UnknownLibrary",
            [](TestStream& s) { s.Record(RecordType::CLASS_WITH_MEMBERS).Info(1, "X", {}).Int32(9).End(); },
            "unknown library id 9"},
        StreamCase{"NegativeMemberCount",
                   [](TestStream& s) {
                       // The count is written by hand because Info derives it from the list of
                       // names and so cannot produce a negative one.
                       s.Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS).Int32(1).String("X").Int32(-1).End();
                   },
                   "negative member count"},
        StreamCase{"StringInClassMember",
                   [](TestStream& s) {
                       s.Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES).Info(1, "X", {"a"});
                       // The member is declared as a system class named "Y", but a string record
                       // follows. The reader has to check the record against the declared type.
                       s.Type(BinaryType::SYSTEM_CLASS).String("Y").Str(2, "no").End();
                   },
                   "unexpected BinaryObjectString record here"},
        StreamCase{"NullRunAsMember",
                   [](TestStream& s) {
                       s.Record(RecordType::SYSTEM_CLASS_WITH_MEMBERS).Info(1, "X", {"a"});
                       // A member takes exactly one value. Null runs make sense only among array
                       // elements, even where the member is untyped.
                       s.Record(RecordType::OBJECT_NULL_MULTIPLE_256).Byte(2).End();
                   },
                   "unexpected ObjectNullMultiple256 record here"},
        StreamCase{"MethodCall", [](TestStream& s) { s.Byte(21).End(); },
                   "unexpected MethodCall record here"},
        StreamCase{"MissingRoot", [](TestStream& s) { s.Str(2, "a").End(); },
                   "root object 1 is not in the stream"},
        StreamCase{"NoMessageEnd", [](TestStream& s) { s.Str(1, "a"); }, "unexpected end of stream"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NrbfReaderTest, RespectsConfiguredLimits) {
    TestStream s;
    s.Header(1).Str(1, std::string(100, 'x')).End();
    ReadLimits tight;
    // One byte below the length of the string, so the first read fails. The second read uses the
    // default limits and shows that the stream itself is valid.
    tight.MaxStringBytes = 99;
    EXPECT_FALSE(NrbfReader::ReadGraph(s.Bytes, tight).Graph);
    EXPECT_TRUE(NrbfReader::ReadGraph(s.Bytes).Graph);

    TestStream nested;
    nested.Header(1);
    NestedArrays(nested, 10);
    // Drops the string limit again so that only the depth limit is under test.
    tight = ReadLimits{};
    tight.MaxDepth = 9;
    EXPECT_FALSE(NrbfReader::ReadGraph(nested.Bytes, tight).Graph);
    // The limit is inclusive: ten nested arrays pass with a limit of 10 and fail with 9. The null
    // in the innermost array does not count as a level.
    tight.MaxDepth = 10;
    EXPECT_TRUE(NrbfReader::ReadGraph(nested.Bytes, tight).Graph);
}

TEST(NrbfReaderTest, KeepsOtherPrimitiveKindsInTheGraph) {
    TestStream s;
    s.Header(1).Record(RecordType::ARRAY_SINGLE_OBJECT).Int32(1).Int32(4);
    // A char is stored as UTF-8, here in three bytes: 5 << 12 plus 8 << 6 plus 0 gives 0x5200.
    s.Record(RecordType::MEMBER_PRIMITIVE_TYPED).Prim(PrimitiveType::CHAR).Byte(0xE5).Byte(0x88).Byte(0x80);
    s.Record(RecordType::MEMBER_PRIMITIVE_TYPED).Prim(PrimitiveType::DECIMAL).String("-12.5");
    // An Int64 written as two little-endian halves, low half first. FFFFFFFF and 7FFFFFFF together
    // make the largest positive value.
    s.Record(RecordType::MEMBER_PRIMITIVE_TYPED).Prim(PrimitiveType::INT64).Int32(-1).Int32(0x7FFFFFFF);
    s.Record(RecordType::MEMBER_PRIMITIVE_TYPED).Prim(PrimitiveType::BOOLEAN).Byte(1);
    s.End();
    GraphResult result = NrbfReader::ReadGraph(s.Bytes);
    ASSERT_TRUE(result.Graph) << result.Error;
    const NrbfObject* array = result.Graph->Find(1);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Values.size(), 4u);
    EXPECT_EQ(array->Values[0].Bits, 0x5200u);  // U+5200
    // A decimal stays text. Bits holds the key into DecimalTexts for it, not the number.
    EXPECT_EQ(result.Graph->DecimalTexts.at(array->Values[1].Bits), "-12.5");
    EXPECT_EQ(array->Values[2].Bits, 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(array->Values[3].Type, PrimitiveType::BOOLEAN);
}

}  // namespace
}  // namespace bt::nrbf
