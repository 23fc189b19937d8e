// UTF-8 decoding of UI text, including malformed input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/render/Utf8.h"

namespace {

using bt::render::DecodeUtf8;
constexpr char32_t BAD = bt::render::REPLACEMENT_CHARACTER;

struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> expected;
};

// One malformed sequence yields one replacement character, not one per byte: the three surrogate
// bytes give a single BAD. Decoding then resumes at the next byte that can start a character, so
// the 'a' after a lone \xE5 survives.
TEST(Utf8Test, DecodesValidAndMalformedSequences) {
    // Some literals are split before 'a' or 'b' because a hex escape takes in all hex digits that
    // follow it.
    const std::vector<Case> cases = {
        {"ascii", "Wave 3", {U'W', U'a', U'v', U'e', U' ', U'3'}},
        {"chinese", "开始游戏", {0x5F00, 0x59CB, 0x6E38, 0x620F}},
        {"two byte", "\xC3\xA9", {0xE9}},
        {"four byte", "\xF0\x9F\x98\x80", {0x1F600}},
        {"mixed", "a\xE9\x87\x91" "b", {U'a', 0x91D1, U'b'}},
        {"stray continuation", "a\x80" "b", {U'a', BAD, U'b'}},
        {"truncated at end", "\xE5\xBC", {BAD}},
        {"truncated before ascii", "\xE5" "a", {BAD, U'a'}},
        {"overlong slash", "\xC0\xAF", {BAD}},
        {"overlong three byte", "\xE0\x80\xAF", {BAD}},
        {"surrogate", "\xED\xA0\x80", {BAD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {BAD}},
        {"invalid lead", "\xFF" "x", {BAD, U'x'}},
        {"largest valid", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> out;
        DecodeUtf8(c.bytes, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(Utf8Test, NeverReadsPastTheEndOfATruncatedSequence) {
    // Each prefix of a four-byte sequence, cut short inside a larger buffer:
    // the view ends early, so the bytes after it must not be consumed.
    const std::string full = "\xF0\x9F\x98\x80";
    // Stops at three bytes, since the full four are valid and would decode.
    for (size_t n = 1; n < full.size(); ++n) {
        const std::string_view cut(full.data(), n);
        size_t pos = 0;
        EXPECT_EQ(bt::render::NextCodepoint(cut, pos), BAD) << n;
        EXPECT_LE(pos, n);
        // The position has to move even on bad input, or a caller looping to the end of the text
        // would never finish.
        EXPECT_GT(pos, 0u);
    }
}

}  // namespace
