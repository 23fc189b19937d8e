/*
 * Builds binary streams for tests by appending to one byte vector. The small writers for bytes,
 * integers and strings are combined into whole records, and each returns the builder so that calls
 * chain in stream order. Nothing checks that order, the ids or the counts, so a test can also
 * write a malformed stream.
 */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "progress/nrbf/NrbfFormat.h"

namespace bt::nrbf::test {

// Byte builder for hand-made streams in tests.
class TestStream {
public:
    TestStream& Byte(uint8_t value) {
        Bytes.push_back(value);
        return *this;
    }
    TestStream& Record(RecordType type) { return Byte(static_cast<uint8_t>(type)); }
    TestStream& Type(BinaryType type) { return Byte(static_cast<uint8_t>(type)); }
    TestStream& Prim(PrimitiveType type) { return Byte(static_cast<uint8_t>(type)); }
    // Lowest byte first, whatever the host's byte order: 258 becomes 02 01 00 00. The cast to
    // unsigned makes negative values shift in zeros.
    TestStream& Int32(int32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            Bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
        }
        return *this;
    }
    // The length comes first, counted in bytes, seven bits at a time with the high bit set while
    // more follow. A length of 300 is written as AC 02, and an empty text as a single 00.
    TestStream& String(std::string_view text) {
        auto length = static_cast<uint32_t>(text.size());
        while (length >= 0x80) {
            Bytes.push_back(static_cast<uint8_t>(length | 0x80));
            length >>= 7;
        }
        Bytes.push_back(static_cast<uint8_t>(length));
        Bytes.insert(Bytes.end(), text.begin(), text.end());
        return *this;
    }
    // After the root id come the header id -1 and the format version, 1 and 0.
    TestStream& Header(int32_t rootId) {
        return Record(RecordType::SERIALIZED_STREAM_HEADER).Int32(rootId).Int32(-1).Int32(1).Int32(0);
    }
    TestStream& Library(int32_t id, std::string_view name) {
        return Record(RecordType::BINARY_LIBRARY).Int32(id).String(name);
    }
    TestStream& Str(int32_t id, std::string_view text) {
        return Record(RecordType::BINARY_OBJECT_STRING).Int32(id).String(text);
    }
    TestStream& Ref(int32_t id) { return Record(RecordType::MEMBER_REFERENCE).Int32(id); }
    TestStream& Null() { return Record(RecordType::OBJECT_NULL); }
    TestStream& TypedInt(int32_t value) {
        return Record(RecordType::MEMBER_PRIMITIVE_TYPED).Prim(PrimitiveType::INT32).Int32(value);
    }
    // Class name, member count and names.
    TestStream& Info(int32_t id, std::string_view name, std::initializer_list<std::string_view> members) {
        Int32(id).String(name).Int32(static_cast<int32_t>(members.size()));
        for (std::string_view member : members) {
            String(member);
        }
        return *this;
    }
    // The element type stands after the length and before the values, which follow without a
    // record byte of their own.
    TestStream& Int32Array(int32_t id, std::initializer_list<int32_t> values) {
        Record(RecordType::ARRAY_SINGLE_PRIMITIVE).Int32(id).Int32(static_cast<int32_t>(values.size()));
        Prim(PrimitiveType::INT32);
        for (int32_t value : values) {
            Int32(value);
        }
        return *this;
    }
    TestStream& End() { return Record(RecordType::MESSAGE_END); }

    std::vector<uint8_t> Bytes;
};

}  // namespace bt::nrbf::test
