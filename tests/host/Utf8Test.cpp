// The program's one UTF-8 decoder, with malformed and truncated input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Utf8.h"

namespace bt {
namespace {

constexpr char32_t BAD = REPLACEMENT_CHARACTER;

TEST(Utf8Test, DecodesValidAndMalformedSequences) {
    // Literals such as "a\x80" "b" are split because a hex escape takes in every hex digit after
    // it, and 'b' is one. The four-byte case works out as 0x1F << 12 | 0x18 << 6 | 0 = 0x1F600. A
    // malformed sequence gives one BAD for all its bytes, so C0 AF expects one entry, not two.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<char32_t> expected;
        // Held apart from the expected output because a properly encoded U+FFFD decodes to the
        // same value as an error.
        bool valid;
    } cases[] = {
        {"ascii", "Wave 3", {U'W', U'a', U'v', U'e', U' ', U'3'}, true},
        {"chinese", "开始游戏", {0x5F00, 0x59CB, 0x6E38, 0x620F}, true},
        {"two byte", "\xC3\xA9", {0xE9}, true},
        {"four byte", "\xF0\x9F\x98\x80", {0x1F600}, true},
        {"mixed", "a\xE9\x87\x91" "b", {U'a', 0x91D1, U'b'}, true},
        {"replacement character itself", "\xEF\xBF\xBD", {0xFFFD}, true},
        {"largest valid", "\xF4\x8F\xBF\xBF", {0x10FFFF}, true},
        {"empty", "", {}, true},
        {"stray continuation", "a\x80" "b", {U'a', BAD, U'b'}, false},
        {"truncated at end", "\xE5\xBC", {BAD}, false},
        {"truncated before ascii", "\xE5" "a", {BAD, U'a'}, false},
        {"truncated before a lead", "\xE5\xBC\xE5\xBC\x80", {BAD, 0x5F00}, false},
        {"overlong slash", "\xC0\xAF", {BAD}, false},
        {"overlong three byte", "\xE0\x80\xAF", {BAD}, false},
        {"surrogate", "\xED\xA0\x80", {BAD}, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {BAD}, false},
        {"invalid lead", "\xFF" "x", {BAD, U'x'}, false},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> out;
        DecodeUtf8(c.bytes, out);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
    }
}

TEST(Utf8Test, NeverReadsPastTheEndOfATruncatedSequence) {
    // Each prefix of a four-byte sequence, cut short inside a larger buffer:
    // the view ends early, so the bytes after it must not be consumed.
    const std::string full = "\xF0\x9F\x98\x80";
    // Runs for lengths 1 to 3. The bytes that would complete the sequence still follow the view in
    // memory, so a decoder that ignored the view's size would return 0x1F600 here.
    for (size_t n = 1; n < full.size(); ++n) {
        const std::string_view cut(full.data(), n);
        const Utf8Sequence s = DecodeUtf8At(cut, 0);
        EXPECT_FALSE(s.valid) << n;
        EXPECT_EQ(s.codepoint, BAD) << n;
        EXPECT_EQ(s.length, n) << n;
        size_t pos = 0;
        // The position must move past the whole cut sequence, so a decoding loop ends after one
        // replacement.
        EXPECT_EQ(NextCodepoint(cut, pos), BAD) << n;
        EXPECT_EQ(pos, n);
    }
}

}  // namespace
}  // namespace bt
