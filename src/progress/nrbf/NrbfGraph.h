#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "progress/nrbf/NrbfFormat.h"

namespace bt::nrbf {

// One member or array slot: null, a primitive, or a reference to an object of
// the graph (inline records are stored as objects and referenced too).
struct NrbfValue {
    enum class Kind : uint8_t { NULL_VALUE, PRIMITIVE, REFERENCE };

    Kind ValueKind = Kind::NULL_VALUE;
    PrimitiveType Type = PrimitiveType::NONE;
    // Little-endian bits of fixed-size primitives; the code point of a Char;
    // the index into NrbfGraph::DecimalTexts of a Decimal.
    uint64_t Bits = 0;
    int32_t ObjectId = 0;
};

// Names shared by every instance of one class type.
struct NrbfClassInfo {
    std::string Name;
    std::string LibraryName;  // empty for system classes
    std::vector<std::string> MemberNames;
    std::vector<BinaryType> MemberTypes;  // empty when the stream gave no types
    std::vector<PrimitiveType> MemberPrimitives;
};

struct NrbfObject {
    enum class Kind : uint8_t { CLASS, STRING, OBJECT_ARRAY, PRIMITIVE_ARRAY };

    Kind ObjectKind = Kind::CLASS;
    uint32_t ClassIndex = 0;                          // CLASS: into NrbfGraph::Classes
    std::vector<NrbfValue> Values;                    // CLASS: members; OBJECT_ARRAY: elements
    std::string Text;                                 // STRING
    PrimitiveType ElementType = PrimitiveType::NONE;  // PRIMITIVE_ARRAY
    std::vector<NrbfValue> Primitives;                // PRIMITIVE_ARRAY elements
    int32_t Rank = 1;                                 // arrays
};

// The whole stream as records with member names and values, references
// resolved to ids of Objects.
struct NrbfGraph {
    int32_t RootId = 0;
    std::unordered_map<int32_t, NrbfObject> Objects;
    std::vector<NrbfClassInfo> Classes;
    std::vector<std::string> DecimalTexts;

    const NrbfObject* Find(int32_t id) const {
        auto it = Objects.find(id);
        return it == Objects.end() ? nullptr : &it->second;
    }

    const NrbfClassInfo& ClassOf(const NrbfObject& object) const { return Classes[object.ClassIndex]; }

    // The member of a class object with this name, or nullptr.
    const NrbfValue* Member(const NrbfObject& object, std::string_view name) const {
        if (object.ObjectKind != NrbfObject::Kind::CLASS) {
            return nullptr;
        }
        const NrbfClassInfo& info = ClassOf(object);
        for (size_t i = 0; i < info.MemberNames.size() && i < object.Values.size(); ++i) {
            if (info.MemberNames[i] == name) {
                return &object.Values[i];
            }
        }
        return nullptr;
    }
};

}  // namespace bt::nrbf
