#include "progress/nrbf/NrbfReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace bt::nrbf {

namespace {

constexpr int32_t MAX_RANK = 32;

const char* RecordName(uint8_t code) {
    switch (code) {
        case 0:
            return "SerializedStreamHeader";
        case 1:
            return "ClassWithId";
        case 2:
            return "SystemClassWithMembers";
        case 3:
            return "ClassWithMembers";
        case 4:
            return "SystemClassWithMembersAndTypes";
        case 5:
            return "ClassWithMembersAndTypes";
        case 6:
            return "BinaryObjectString";
        case 7:
            return "BinaryArray";
        case 8:
            return "MemberPrimitiveTyped";
        case 9:
            return "MemberReference";
        case 10:
            return "ObjectNull";
        case 11:
            return "MessageEnd";
        case 12:
            return "BinaryLibrary";
        case 13:
            return "ObjectNullMultiple256";
        case 14:
            return "ObjectNullMultiple";
        case 15:
            return "ArraySinglePrimitive";
        case 16:
            return "ArraySingleObject";
        case 17:
            return "ArraySingleString";
        case 21:
            return "MethodCall";
        case 22:
            return "MethodReturn";
        default:
            return nullptr;
    }
}

// Fixed byte size of a primitive, 0 for the variable-length Char and Decimal,
// -1 for codes that are not primitive value types.
int PrimitiveSize(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::BOOLEAN:
        case PrimitiveType::BYTE:
        case PrimitiveType::SBYTE:
            return 1;
        case PrimitiveType::INT16:
        case PrimitiveType::UINT16:
            return 2;
        case PrimitiveType::INT32:
        case PrimitiveType::UINT32:
        case PrimitiveType::SINGLE:
            return 4;
        case PrimitiveType::INT64:
        case PrimitiveType::UINT64:
        case PrimitiveType::DOUBLE:
        case PrimitiveType::TIMESPAN:
        case PrimitiveType::DATETIME:
            return 8;
        case PrimitiveType::CHAR:
        case PrimitiveType::DECIMAL:
            return 0;
        default:
            return -1;
    }
}

// Decodes one UTF-8 sequence at text[pos]; returns its length or 0 when it
// is malformed (overlong, surrogate, beyond U+10FFFF, truncated).
size_t DecodeUtf8(const uint8_t* text, size_t size, uint32_t& codePoint) {
    if (size == 0) {
        return 0;
    }
    uint8_t lead = text[0];
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (size < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (text[i] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool ValidUtf8(const uint8_t* text, size_t size) {
    size_t pos = 0;
    while (pos < size) {
        if (text[pos] < 0x80) {
            ++pos;
            continue;
        }
        uint32_t codePoint = 0;
        size_t length = DecodeUtf8(text + pos, size - pos, codePoint);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

// Where a value record is read, which records may stand there.
enum class Slot : uint8_t {
    ANY_MEMBER,      // untyped or Object-typed member
    STRING_MEMBER,   // String-typed member
    CLASS_MEMBER,    // Class / SystemClass-typed member
    ARRAY_MEMBER,    // array-typed member
    ELEMENT,         // element of an object array: null runs allowed
    STRING_ELEMENT,  // element of a string array
    TOP_LEVEL,       // a record between the others at the outermost level
};

bool AllowsNullRun(Slot slot) {
    return slot == Slot::ELEMENT || slot == Slot::STRING_ELEMENT;
}

class GraphParser {
public:
    GraphParser(std::span<const uint8_t> bytes, const ReadLimits& limits) : m_bytes(bytes), m_limits(limits) {
        m_graph.Objects.reserve(128);
        m_references.reserve(128);
    }

    GraphResult Run() {
        GraphResult result;
        if (!ReadStream()) {
            result.Error = m_error.empty() ? std::string("malformed stream") : m_error;
            return result;
        }
        result.Graph = std::move(m_graph);
        return result;
    }

private:
    size_t Left() const { return m_bytes.size() - m_pos; }

    bool Fail(const std::string& message) {
        if (m_error.empty()) {
            m_error = "offset " + std::to_string(m_pos) + ": " + message;
        }
        return false;
    }

    bool U8(uint8_t& out) {
        if (Left() < 1) {
            return Fail("unexpected end of stream");
        }
        out = m_bytes[m_pos++];
        return true;
    }

    bool Fixed(size_t size, uint64_t& bits) {
        if (Left() < size) {
            return Fail("unexpected end of stream");
        }
        bits = 0;
        for (size_t i = 0; i < size; ++i) {
            bits |= static_cast<uint64_t>(m_bytes[m_pos + i]) << (8 * i);
        }
        m_pos += size;
        return true;
    }

    bool I32(int32_t& out) {
        uint64_t bits = 0;
        if (!Fixed(4, bits)) {
            return false;
        }
        out = static_cast<int32_t>(static_cast<uint32_t>(bits));
        return true;
    }

    bool Count(int32_t& out, const char* what) {
        if (!I32(out)) {
            return false;
        }
        if (out < 0) {
            return Fail(std::string("negative ") + what);
        }
        return true;
    }

    // Length-prefixed UTF-8 string: 7-bit groups, at most 5 bytes, < 2^31.
    bool Text(std::string& out) {
        std::string_view view;
        if (!TextView(view)) {
            return false;
        }
        out.assign(view);
        return true;
    }

    // Validates a length-prefixed string and points at it in the input.
    bool TextView(std::string_view& out) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t part = 0;
            if (!U8(part)) {
                return false;
            }
            if (i == 4 && (part & 0xF8) != 0) {
                return Fail("string length out of range");
            }
            length |= static_cast<uint32_t>(part & 0x7F) << (7 * i);
            if ((part & 0x80) == 0) {
                break;
            }
        }
        if (length > static_cast<uint32_t>(m_limits.MaxStringBytes)) {
            return Fail("string of " + std::to_string(length) + " bytes exceeds the limit");
        }
        if (length > Left()) {
            return Fail("string length " + std::to_string(length) + " runs past the end of the stream");
        }
        if (!ValidUtf8(m_bytes.data() + m_pos, length)) {
            return Fail("string is not valid UTF-8");
        }
        out = std::string_view(reinterpret_cast<const char*>(m_bytes.data() + m_pos), length);
        m_pos += length;
        return true;
    }

    bool CountRecord() {
        if (++m_records > m_limits.MaxRecords) {
            return Fail("too many records");
        }
        return true;
    }

    bool Elements(int64_t count) {
        m_elements += count;
        if (m_elements > m_limits.MaxElements) {
            return Fail("too many members and array elements");
        }
        return true;
    }

    // Claims the id and hands out the object's place in the graph, filled in
    // while the record is read (map nodes do not move when the map grows).
    bool NewId(int32_t id, NrbfObject*& slot) {
        if (id == 0) {
            return Fail("object id 0");
        }
        auto [it, inserted] = m_graph.Objects.try_emplace(id);
        if (!inserted) {
            return Fail("duplicate object id " + std::to_string(id));
        }
        slot = &it->second;
        return true;
    }

    bool PrimitiveCode(PrimitiveType& out) {
        uint8_t code = 0;
        if (!U8(code)) {
            return false;
        }
        out = static_cast<PrimitiveType>(code);
        if (PrimitiveSize(out) < 0) {
            return Fail("invalid primitive type " + std::to_string(code));
        }
        return true;
    }

    bool Primitive(PrimitiveType type, NrbfValue& out) {
        out = NrbfValue{};
        out.ValueKind = NrbfValue::Kind::PRIMITIVE;
        out.Type = type;
        if (type == PrimitiveType::CHAR) {
            uint32_t codePoint = 0;
            size_t length = DecodeUtf8(m_bytes.data() + m_pos, Left(), codePoint);
            if (length == 0) {
                return Fail("Char is not valid UTF-8");
            }
            m_pos += length;
            out.Bits = codePoint;
            return true;
        }
        if (type == PrimitiveType::DECIMAL) {
            std::string text;
            if (!Text(text)) {
                return false;
            }
            out.Bits = m_graph.DecimalTexts.size();
            m_graph.DecimalTexts.push_back(std::move(text));
            return true;
        }
        return Fixed(static_cast<size_t>(PrimitiveSize(type)), out.Bits);
    }

    bool Library() {
        int32_t id = 0;
        std::string name;
        if (!I32(id) || !Text(name)) {
            return false;
        }
        if (!m_libraries.emplace(id, std::move(name)).second) {
            return Fail("duplicate library id " + std::to_string(id));
        }
        return true;
    }

    bool KnownLibrary(int32_t id) {
        if (m_libraries.find(id) == m_libraries.end()) {
            return Fail("unknown library id " + std::to_string(id));
        }
        return true;
    }

    bool LibraryName(int32_t id, std::string& out) {
        auto it = m_libraries.find(id);
        if (it == m_libraries.end()) {
            return Fail("unknown library id " + std::to_string(id));
        }
        out = it->second;
        return true;
    }

    bool ReadStream() {
        uint8_t code = 0;
        if (!U8(code)) {
            return false;
        }
        if (code != static_cast<uint8_t>(RecordType::SERIALIZED_STREAM_HEADER)) {
            m_pos = 0;
            return Fail("missing SerializedStreamHeader");
        }
        int32_t headerId = 0;
        int32_t major = 0;
        int32_t minor = 0;
        if (!I32(m_graph.RootId) || !I32(headerId) || !I32(major) || !I32(minor)) {
            return false;
        }
        if (major != 1 || minor != 0) {
            return Fail("unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));
        }
        while (true) {
            if (!CountRecord()) {
                return false;
            }
            size_t start = m_pos;
            if (!U8(code)) {
                return false;
            }
            if (code == static_cast<uint8_t>(RecordType::MESSAGE_END)) {
                break;
            }
            if (code == static_cast<uint8_t>(RecordType::BINARY_LIBRARY)) {
                if (!Library()) {
                    return false;
                }
                continue;
            }
            m_pos = start;
            --m_records;
            NrbfValue value;
            int32_t nullRun = 0;
            if (!Value(Slot::TOP_LEVEL, 0, value, nullRun)) {
                return false;
            }
        }
        if (Left() != 0) {
            return Fail("bytes after MessageEnd");
        }
        for (const auto& [id, offset] : m_references) {
            if (m_graph.Objects.find(id) == m_graph.Objects.end()) {
                m_pos = offset;
                return Fail("reference to undefined object " + std::to_string(id));
            }
        }
        const NrbfObject* root = m_graph.Find(m_graph.RootId);
        if (root == nullptr) {
            return Fail("root object " + std::to_string(m_graph.RootId) + " is not in the stream");
        }
        return true;
    }

    // Reads one value record (skipping library records in front of it).
    // A null run sets nullRun to its length instead of producing a value.
    bool Value(Slot slot, int32_t depth, NrbfValue& out, int32_t& nullRun) {
        if (depth > m_limits.MaxDepth) {
            return Fail("records nested too deeply");
        }
        out = NrbfValue{};
        nullRun = 0;
        uint8_t code = 0;
        while (true) {
            if (!CountRecord() || !U8(code)) {
                return false;
            }
            if (code != static_cast<uint8_t>(RecordType::BINARY_LIBRARY)) {
                break;
            }
            if (!Library()) {
                return false;
            }
        }
        auto type = static_cast<RecordType>(code);
        const char* name = RecordName(code);
        auto unexpected = [&]() {
            --m_pos;
            return Fail(std::string("unexpected ") +
                        (name != nullptr ? name : "record type " + std::to_string(code)) + " record here");
        };
        switch (type) {
            case RecordType::OBJECT_NULL:
                if (slot == Slot::TOP_LEVEL) {
                    return unexpected();
                }
                return true;
            case RecordType::OBJECT_NULL_MULTIPLE_256:
            case RecordType::OBJECT_NULL_MULTIPLE: {
                if (!AllowsNullRun(slot)) {
                    return unexpected();
                }
                if (type == RecordType::OBJECT_NULL_MULTIPLE_256) {
                    uint8_t count = 0;
                    if (!U8(count)) {
                        return false;
                    }
                    nullRun = count;
                } else if (!Count(nullRun, "null count")) {
                    return false;
                }
                if (nullRun == 0) {
                    return Fail("null run of length 0");
                }
                return true;
            }
            case RecordType::MEMBER_REFERENCE: {
                if (slot == Slot::TOP_LEVEL) {
                    return unexpected();
                }
                size_t offset = m_pos - 1;
                if (!I32(out.ObjectId)) {
                    return false;
                }
                if (out.ObjectId == 0) {
                    return Fail("reference to object id 0");
                }
                out.ValueKind = NrbfValue::Kind::REFERENCE;
                m_references.emplace_back(out.ObjectId, offset);
                return true;
            }
            case RecordType::MEMBER_PRIMITIVE_TYPED: {
                if (slot != Slot::ANY_MEMBER && slot != Slot::ELEMENT) {
                    return unexpected();
                }
                PrimitiveType primitive = PrimitiveType::NONE;
                return PrimitiveCode(primitive) && Primitive(primitive, out);
            }
            case RecordType::BINARY_OBJECT_STRING: {
                if (slot == Slot::CLASS_MEMBER || slot == Slot::ARRAY_MEMBER) {
                    return unexpected();
                }
                int32_t id = 0;
                NrbfObject* object = nullptr;
                if (!I32(id) || !NewId(id, object)) {
                    return false;
                }
                object->ObjectKind = NrbfObject::Kind::STRING;
                return Text(object->Text) && Store(id, out);
            }
            case RecordType::CLASS_WITH_ID:
            case RecordType::SYSTEM_CLASS_WITH_MEMBERS:
            case RecordType::CLASS_WITH_MEMBERS:
            case RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES:
            case RecordType::CLASS_WITH_MEMBERS_AND_TYPES:
                if (slot == Slot::STRING_MEMBER || slot == Slot::STRING_ELEMENT ||
                    slot == Slot::ARRAY_MEMBER) {
                    return unexpected();
                }
                return Class(type, depth, out);
            case RecordType::BINARY_ARRAY:
            case RecordType::ARRAY_SINGLE_PRIMITIVE:
            case RecordType::ARRAY_SINGLE_OBJECT:
            case RecordType::ARRAY_SINGLE_STRING:
                if (slot == Slot::STRING_MEMBER || slot == Slot::STRING_ELEMENT) {
                    return unexpected();
                }
                return Array(type, depth, out);
            default:
                return unexpected();
        }
    }

    bool Store(int32_t id, NrbfValue& out) {
        out.ValueKind = NrbfValue::Kind::REFERENCE;
        out.ObjectId = id;
        return true;
    }

    // Class name, member count and member names.
    bool ClassInfo(int32_t& id, NrbfObject*& slot, NrbfClassInfo& info) {
        int32_t count = 0;
        if (!I32(id) || !NewId(id, slot) || !Text(info.Name) || !Count(count, "member count")) {
            return false;
        }
        if (count > m_limits.MaxMembers || static_cast<size_t>(count) > Left()) {
            return Fail("member count " + std::to_string(count) + " out of range");
        }
        info.MemberNames.resize(static_cast<size_t>(count));
        for (std::string& member : info.MemberNames) {
            if (!Text(member)) {
                return false;
            }
        }
        return true;
    }

    // Member types and their additional information.
    bool MemberTypes(NrbfClassInfo& info) {
        size_t count = info.MemberNames.size();
        if (count > Left()) {
            return Fail("unexpected end of stream");
        }
        info.MemberTypes.resize(count);
        info.MemberPrimitives.assign(count, PrimitiveType::NONE);
        for (BinaryType& type : info.MemberTypes) {
            uint8_t code = 0;
            if (!U8(code)) {
                return false;
            }
            if (code > static_cast<uint8_t>(BinaryType::PRIMITIVE_ARRAY)) {
                return Fail("invalid member type " + std::to_string(code));
            }
            type = static_cast<BinaryType>(code);
        }
        for (size_t i = 0; i < count; ++i) {
            if (!TypeInfo(info.MemberTypes[i], info.MemberPrimitives[i])) {
                return false;
            }
        }
        return true;
    }

    bool TypeInfo(BinaryType type, PrimitiveType& primitive) {
        std::string_view typeName;
        switch (type) {
            case BinaryType::PRIMITIVE:
            case BinaryType::PRIMITIVE_ARRAY:
                return PrimitiveCode(primitive);
            case BinaryType::SYSTEM_CLASS:
                return TextView(typeName);
            case BinaryType::CLASS: {
                int32_t libraryId = 0;
                return TextView(typeName) && I32(libraryId) && KnownLibrary(libraryId);
            }
            default:
                return true;
        }
    }

    bool Class(RecordType type, int32_t depth, NrbfValue& out) {
        int32_t id = 0;
        uint32_t classIndex = 0;
        NrbfObject* object = nullptr;
        if (type == RecordType::CLASS_WITH_ID) {
            int32_t metadataId = 0;
            if (!I32(id) || !NewId(id, object) || !I32(metadataId)) {
                return false;
            }
            auto it = m_metadata.find(metadataId);
            if (it == m_metadata.end()) {
                return Fail("ClassWithId refers to unknown metadata id " + std::to_string(metadataId));
            }
            classIndex = it->second;
        } else {
            NrbfClassInfo info;
            if (!ClassInfo(id, object, info)) {
                return false;
            }
            bool typed = type == RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES ||
                         type == RecordType::CLASS_WITH_MEMBERS_AND_TYPES;
            if (typed && !MemberTypes(info)) {
                return false;
            }
            if (type == RecordType::CLASS_WITH_MEMBERS || type == RecordType::CLASS_WITH_MEMBERS_AND_TYPES) {
                int32_t libraryId = 0;
                if (!I32(libraryId) || !LibraryName(libraryId, info.LibraryName)) {
                    return false;
                }
            }
            classIndex = static_cast<uint32_t>(m_graph.Classes.size());
            m_graph.Classes.push_back(std::move(info));
        }
        m_metadata[id] = classIndex;

        const NrbfClassInfo& info = m_graph.Classes[classIndex];
        size_t count = info.MemberNames.size();
        bool typed = !info.MemberTypes.empty() || count == 0;
        if (!Elements(static_cast<int64_t>(count))) {
            return false;
        }
        object->ObjectKind = NrbfObject::Kind::CLASS;
        object->ClassIndex = classIndex;
        object->Values.resize(count);
        for (size_t i = 0; i < count; ++i) {
            // Re-fetch: reading members may add classes and move the vector.
            const NrbfClassInfo& current = m_graph.Classes[classIndex];
            NrbfValue& value = object->Values[i];
            int32_t nullRun = 0;
            if (!typed) {
                if (!Value(Slot::ANY_MEMBER, depth + 1, value, nullRun)) {
                    return false;
                }
                continue;
            }
            BinaryType memberType = current.MemberTypes[i];
            PrimitiveType primitive = current.MemberPrimitives[i];
            bool ok = true;
            switch (memberType) {
                case BinaryType::PRIMITIVE:
                    ok = Primitive(primitive, value);
                    break;
                case BinaryType::STRING:
                    ok = Value(Slot::STRING_MEMBER, depth + 1, value, nullRun);
                    break;
                case BinaryType::OBJECT:
                    ok = Value(Slot::ANY_MEMBER, depth + 1, value, nullRun);
                    break;
                case BinaryType::SYSTEM_CLASS:
                case BinaryType::CLASS:
                    ok = Value(Slot::CLASS_MEMBER, depth + 1, value, nullRun);
                    break;
                default:
                    ok = Value(Slot::ARRAY_MEMBER, depth + 1, value, nullRun);
                    break;
            }
            if (!ok) {
                return false;
            }
        }
        return Store(id, out);
    }

    bool PrimitiveElements(PrimitiveType type, int64_t length, NrbfObject& object) {
        if (type == PrimitiveType::NULL_VALUE || type == PrimitiveType::STRING) {
            return Fail("invalid primitive array element type");
        }
        int size = std::max(PrimitiveSize(type), 1);
        if (length * size > static_cast<int64_t>(Left())) {
            return Fail("array of " + std::to_string(length) + " elements runs past the end of the stream");
        }
        if (!Elements(length)) {
            return false;
        }
        object.ObjectKind = NrbfObject::Kind::PRIMITIVE_ARRAY;
        object.ElementType = type;
        object.Primitives.resize(static_cast<size_t>(length));
        for (NrbfValue& value : object.Primitives) {
            if (!Primitive(type, value)) {
                return false;
            }
        }
        return true;
    }

    bool ObjectElements(Slot slot, int32_t depth, int64_t length, NrbfObject& object) {
        if (!Elements(length)) {
            return false;
        }
        object.ObjectKind = NrbfObject::Kind::OBJECT_ARRAY;
        int64_t filled = 0;
        while (filled < length) {
            NrbfValue value;
            int32_t nullRun = 0;
            if (!Value(slot, depth + 1, value, nullRun)) {
                return false;
            }
            if (nullRun > 0) {
                if (nullRun > length - filled) {
                    return Fail("null run longer than the rest of the array");
                }
                object.Values.resize(object.Values.size() + static_cast<size_t>(nullRun));
                filled += nullRun;
            } else {
                object.Values.push_back(value);
                ++filled;
            }
        }
        return true;
    }

    bool Array(RecordType type, int32_t depth, NrbfValue& out) {
        int32_t id = 0;
        NrbfObject* slot = nullptr;
        if (!I32(id) || !NewId(id, slot)) {
            return false;
        }
        NrbfObject& object = *slot;
        if (type != RecordType::BINARY_ARRAY) {
            int32_t length = 0;
            if (!Count(length, "array length")) {
                return false;
            }
            bool ok = true;
            if (type == RecordType::ARRAY_SINGLE_PRIMITIVE) {
                PrimitiveType primitive = PrimitiveType::NONE;
                ok = PrimitiveCode(primitive) && PrimitiveElements(primitive, length, object);
            } else {
                Slot slot = type == RecordType::ARRAY_SINGLE_STRING ? Slot::STRING_ELEMENT : Slot::ELEMENT;
                ok = ObjectElements(slot, depth, length, object);
            }
            return ok && Store(id, out);
        }

        uint8_t arrayType = 0;
        int32_t rank = 0;
        if (!U8(arrayType) || !I32(rank)) {
            return false;
        }
        if (arrayType > static_cast<uint8_t>(BinaryArrayType::RECTANGULAR_OFFSET)) {
            return Fail("invalid array type " + std::to_string(arrayType));
        }
        if (rank < 1 || rank > MAX_RANK) {
            return Fail("array rank " + std::to_string(rank) + " out of range");
        }
        int64_t total = 1;
        for (int32_t i = 0; i < rank; ++i) {
            int32_t length = 0;
            if (!Count(length, "array length")) {
                return false;
            }
            total *= length;
            if (total > m_limits.MaxElements) {
                return Fail("array too large");
            }
        }
        auto kind = static_cast<BinaryArrayType>(arrayType);
        if (kind == BinaryArrayType::SINGLE_OFFSET || kind == BinaryArrayType::JAGGED_OFFSET ||
            kind == BinaryArrayType::RECTANGULAR_OFFSET) {
            for (int32_t i = 0; i < rank; ++i) {
                int32_t lowerBound = 0;
                if (!I32(lowerBound)) {
                    return false;
                }
            }
        }
        uint8_t code = 0;
        if (!U8(code)) {
            return false;
        }
        if (code > static_cast<uint8_t>(BinaryType::PRIMITIVE_ARRAY)) {
            return Fail("invalid array element type " + std::to_string(code));
        }
        auto elementType = static_cast<BinaryType>(code);
        PrimitiveType primitive = PrimitiveType::NONE;
        if (!TypeInfo(elementType, primitive)) {
            return false;
        }
        object.Rank = rank;
        bool ok =
            elementType == BinaryType::PRIMITIVE
                ? PrimitiveElements(primitive, total, object)
                : ObjectElements(elementType == BinaryType::STRING ? Slot::STRING_ELEMENT : Slot::ELEMENT,
                                 depth, total, object);
        object.Rank = rank;
        return ok && Store(id, out);
    }

    std::span<const uint8_t> m_bytes;
    const ReadLimits& m_limits;
    size_t m_pos = 0;
    std::string m_error;
    NrbfGraph m_graph;
    std::unordered_map<int32_t, std::string> m_libraries;
    std::unordered_map<int32_t, uint32_t> m_metadata;      // object id -> class index
    std::vector<std::pair<int32_t, size_t>> m_references;  // id, offset of the record
    int32_t m_records = 0;
    int64_t m_elements = 0;
};

// Finds the save file's values in a graph by member name. The path of the
// value being read ("PlayerData.weapons[3]") is kept in one buffer that grows
// and shrinks with the descent, so error messages cost nothing on success.
class PlayerDataExtractor {
public:
    explicit PlayerDataExtractor(const NrbfGraph& graph) : m_graph(graph) { m_where.reserve(128); }

    ReadResult Run() {
        ReadResult result;
        PlayerData data;
        if (Extract(data)) {
            result.Data = std::move(data);
        } else {
            result.Error = m_error;
        }
        return result;
    }

private:
    // Appends one path segment for the lifetime of the scope.
    class Segment {
    public:
        Segment(std::string& where, std::string_view member) : m_where(where), m_mark(where.size()) {
            m_where += '.';
            m_where += member;
        }
        Segment(std::string& where, size_t index) : m_where(where), m_mark(where.size()) {
            char digits[24];
            auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), index);
            (void)ec;
            m_where += '[';
            m_where.append(digits, end);
            m_where += ']';
        }
        ~Segment() { m_where.resize(m_mark); }
        Segment(const Segment&) = delete;
        Segment& operator=(const Segment&) = delete;

    private:
        std::string& m_where;
        size_t m_mark;
    };

    // Marks objects on the path from the root so that a reference back to
    // one of them is reported instead of followed.
    class Visit {
    public:
        Visit(std::vector<int32_t>& path, int32_t id) : m_path(path) { m_path.push_back(id); }
        ~Visit() { m_path.pop_back(); }
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

    private:
        std::vector<int32_t>& m_path;
    };

    bool Fail(const std::string& message) {
        if (m_error.empty()) {
            m_error = m_where + ": " + message;
        }
        return false;
    }

    const NrbfObject* Resolve(const NrbfValue& value, NrbfObject::Kind kind, const char* expected,
                              int32_t& id) {
        if (value.ValueKind == NrbfValue::Kind::NULL_VALUE) {
            Fail(std::string("expected ") + expected + ", found null");
            return nullptr;
        }
        if (value.ValueKind != NrbfValue::Kind::REFERENCE) {
            Fail(std::string("expected ") + expected + ", found a primitive value");
            return nullptr;
        }
        if (std::find(m_visiting.begin(), m_visiting.end(), value.ObjectId) != m_visiting.end()) {
            Fail("reference cycle through object " + std::to_string(value.ObjectId));
            return nullptr;
        }
        const NrbfObject* object = m_graph.Find(value.ObjectId);
        if (object == nullptr) {
            Fail("reference to undefined object " + std::to_string(value.ObjectId));
            return nullptr;
        }
        if (object->ObjectKind != kind) {
            Fail(std::string("expected ") + expected);
            return nullptr;
        }
        id = value.ObjectId;
        return object;
    }

    const NrbfValue* Member(const NrbfObject& object, const char* name) {
        const NrbfValue* value = m_graph.Member(object, name);
        if (value == nullptr) {
            Fail(std::string("missing member '") + name + "'");
        }
        return value;
    }

    bool Int32(const NrbfValue& value, int32_t& out) {
        if (value.ValueKind != NrbfValue::Kind::PRIMITIVE || value.Type != PrimitiveType::INT32) {
            return Fail("expected an Int32");
        }
        out = static_cast<int32_t>(static_cast<uint32_t>(value.Bits));
        return true;
    }

    bool Int32Member(const NrbfObject& object, const char* name, int32_t& out) {
        const NrbfValue* value = Member(object, name);
        if (value == nullptr) {
            return false;
        }
        Segment segment(m_where, name);
        return Int32(*value, out);
    }

    bool String(const NrbfValue& value, std::string& out) {
        int32_t id = 0;
        const NrbfObject* object = Resolve(value, NrbfObject::Kind::STRING, "a string", id);
        if (object == nullptr) {
            return false;
        }
        out = object->Text;
        return true;
    }

    // A generic list: `_items` (array of at least `_size` entries), `_size`,
    // and the optional `_version`. Calls `element` for the first `_size`.
    template <typename Element>
    bool List(const NrbfValue& value, ListState& state, Element element) {
        int32_t id = 0;
        const NrbfObject* list = Resolve(value, NrbfObject::Kind::CLASS, "a list record", id);
        if (list == nullptr) {
            return false;
        }
        Visit visit(m_visiting, id);
        int32_t size = 0;
        if (!Int32Member(*list, "_size", size)) {
            return false;
        }
        state.Version = 0;
        if (const NrbfValue* version = m_graph.Member(*list, "_version")) {
            Segment segment(m_where, "_version");
            if (!Int32(*version, state.Version)) {
                return false;
            }
        }
        const NrbfValue* itemsValue = Member(*list, "_items");
        if (itemsValue == nullptr) {
            return false;
        }
        const NrbfObject* items = nullptr;
        int32_t itemsId = 0;
        {
            Segment segment(m_where, "_items");
            items = Resolve(*itemsValue, NrbfObject::Kind::OBJECT_ARRAY, "an array of objects", itemsId);
            if (items == nullptr) {
                return false;
            }
            if (items->Rank != 1) {
                return Fail("expected a one-dimensional array");
            }
        }
        if (size < 0 || static_cast<size_t>(size) > items->Values.size()) {
            Segment segment(m_where, "_size");
            return Fail(std::to_string(size) + " is outside the array of " +
                        std::to_string(items->Values.size()));
        }
        state.Capacity = static_cast<int32_t>(items->Values.size());
        Visit visitItems(m_visiting, itemsId);
        for (size_t i = 0; i < static_cast<size_t>(size); ++i) {
            Segment segment(m_where, i);
            if (!element(items->Values[i])) {
                return false;
            }
        }
        return true;
    }

    bool World(const NrbfValue& value, WorldState& out) {
        int32_t id = 0;
        const NrbfObject* world = Resolve(value, NrbfObject::Kind::CLASS, "a WorldState record", id);
        if (world == nullptr) {
            return false;
        }
        Visit visit(m_visiting, id);
        const NrbfValue* scoresValue = Member(*world, "scores");
        if (scoresValue == nullptr) {
            return false;
        }
        {
            Segment segment(m_where, "scores");
            int32_t scoresId = 0;
            const NrbfObject* scores =
                Resolve(*scoresValue, NrbfObject::Kind::PRIMITIVE_ARRAY, "an Int32 array", scoresId);
            if (scores == nullptr) {
                return false;
            }
            if (scores->ElementType != PrimitiveType::INT32 || scores->Rank != 1 ||
                scores->Primitives.size() != out.scores.size()) {
                return Fail("expected an Int32 array of length 10");
            }
            for (size_t i = 0; i < out.scores.size(); ++i) {
                out.scores[i] = static_cast<int32_t>(static_cast<uint32_t>(scores->Primitives[i].Bits));
            }
        }
        return Int32Member(*world, "worldNum", out.worldNum);
    }

    bool StringList(const NrbfValue& value, std::vector<std::string>& out, ListState& state) {
        return List(value, state, [&](const NrbfValue& element) {
            std::string text;
            if (!String(element, text)) {
                return false;
            }
            out.push_back(std::move(text));
            return true;
        });
    }

    bool Pair(const NrbfValue& value, PlayerData& data) {
        int32_t pairId = 0;
        const NrbfObject* pair = Resolve(value, NrbfObject::Kind::CLASS, "a key/value record", pairId);
        if (pair == nullptr) {
            return false;
        }
        Visit visit(m_visiting, pairId);
        const NrbfValue* key = Member(*pair, "key");
        if (key == nullptr) {
            return false;
        }
        std::string name;
        {
            Segment segment(m_where, "key");
            if (!String(*key, name)) {
                return false;
            }
        }
        int32_t level = 0;
        if (!Int32Member(*pair, "value", level)) {
            return false;
        }
        if (data.FindUpgrade(name).has_value()) {
            return Fail("duplicate key '" + name + "'");
        }
        data.upgrades.emplace_back(std::move(name), level);
        return true;
    }

    bool Upgrades(const NrbfValue& value, PlayerData& data) {
        int32_t id = 0;
        const NrbfObject* table = Resolve(value, NrbfObject::Kind::CLASS, "a dictionary record", id);
        if (table == nullptr) {
            return false;
        }
        Visit visit(m_visiting, id);
        if (!Int32Member(*table, "Version", data.UpgradesState.Version) ||
            !Int32Member(*table, "HashSize", data.UpgradesState.HashSize)) {
            return false;
        }
        if (data.UpgradesState.HashSize < 0) {
            Segment segment(m_where, "HashSize");
            return Fail("negative");
        }
        const NrbfValue* pairsValue = m_graph.Member(*table, "KeyValuePairs");
        if (pairsValue == nullptr || pairsValue->ValueKind == NrbfValue::Kind::NULL_VALUE) {
            return true;
        }
        Segment segment(m_where, "KeyValuePairs");
        int32_t pairsId = 0;
        const NrbfObject* pairs =
            Resolve(*pairsValue, NrbfObject::Kind::OBJECT_ARRAY, "an array of pairs", pairsId);
        if (pairs == nullptr) {
            return false;
        }
        Visit visitPairs(m_visiting, pairsId);
        for (size_t i = 0; i < pairs->Values.size(); ++i) {
            Segment element(m_where, i);
            if (!Pair(pairs->Values[i], data)) {
                return false;
            }
        }
        return true;
    }

    bool Extract(PlayerData& data) {
        m_where = "PlayerData";
        NrbfValue rootValue;
        rootValue.ValueKind = NrbfValue::Kind::REFERENCE;
        rootValue.ObjectId = m_graph.RootId;
        int32_t rootId = 0;
        const NrbfObject* root = Resolve(rootValue, NrbfObject::Kind::CLASS, "a class record", rootId);
        if (root == nullptr) {
            return false;
        }
        Visit visit(m_visiting, rootId);
        // Look every member up first so that a missing one is named even
        // when an earlier one would also fail.
        static constexpr std::array<const char*, 7> MEMBERS = {
            "worldStatesList", "Coins",      "activeWorldsCount", "activeCharacter",
            "weapons",         "characters", "upgrades"};
        std::array<const NrbfValue*, 7> values{};
        for (size_t i = 0; i < MEMBERS.size(); ++i) {
            values[i] = Member(*root, MEMBERS[i]);
            if (values[i] == nullptr) {
                return false;
            }
        }
        auto member = [&](size_t index, auto&& read) {
            Segment segment(m_where, MEMBERS[index]);
            return read(*values[index]);
        };
        return member(0,
                      [&](const NrbfValue& v) {
                          return List(v, data.WorldStatesListState, [&](const NrbfValue& element) {
                              WorldState world;
                              if (!World(element, world)) {
                                  return false;
                              }
                              data.worldStatesList.push_back(world);
                              return true;
                          });
                      }) &&
               member(1, [&](const NrbfValue& v) { return Int32(v, data.Coins); }) &&
               member(2, [&](const NrbfValue& v) { return Int32(v, data.activeWorldsCount); }) &&
               member(3, [&](const NrbfValue& v) { return String(v, data.activeCharacter); }) &&
               member(4,
                      [&](const NrbfValue& v) { return StringList(v, data.weapons, data.WeaponsState); }) &&
               member(5,
                      [&](const NrbfValue& v) {
                          return StringList(v, data.characters, data.CharactersState);
                      }) &&
               member(6, [&](const NrbfValue& v) {
                   if (!Upgrades(v, data)) {
                       return false;
                   }
                   if (data.UpgradesState.HashSize == 0 && !data.upgrades.empty()) {
                       Segment segment(m_where, "HashSize");
                       return Fail("0 for a table with entries");
                   }
                   return true;
               });
    }

    const NrbfGraph& m_graph;
    std::string m_where;
    std::string m_error;
    std::vector<int32_t> m_visiting;
};

}  // namespace

GraphResult NrbfReader::ReadGraph(std::span<const uint8_t> bytes, const ReadLimits& limits) {
    try {
        return GraphParser(bytes, limits).Run();
    } catch (const std::exception& e) {  // allocation failure is the only source
        GraphResult result;
        result.Error = std::string("out of memory: ") + e.what();
        return result;
    }
}

ReadResult NrbfReader::ExtractPlayerData(const NrbfGraph& graph) {
    try {
        return PlayerDataExtractor(graph).Run();
    } catch (const std::exception& e) {
        ReadResult result;
        result.Error = std::string("out of memory: ") + e.what();
        return result;
    }
}

ReadResult NrbfReader::ReadPlayerData(std::span<const uint8_t> bytes, const ReadLimits& limits) {
    GraphResult graph = ReadGraph(bytes, limits);
    if (!graph.Graph) {
        ReadResult result;
        result.Error = std::move(graph.Error);
        return result;
    }
    return ExtractPlayerData(*graph.Graph);
}

}  // namespace bt::nrbf
