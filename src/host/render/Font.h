#pragma once
// A TrueType font (stb_truetype) for the UI's text, Chinese included. The
// default face is found through fontconfig: "WenQuanYi Micro Hei", else any
// installed face that covers Chinese.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bt::render {

struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int offsetX = 0;  // from the pen position to the bitmap's left edge
    int offsetY = 0;  // from the baseline to the bitmap's top edge (down is +)
    float advance = 0.0f;
    std::vector<uint8_t> pixels;  // width * height coverage bytes
};

struct FontMetrics {
    float ascent = 0.0f;   // above the baseline, positive
    float descent = 0.0f;  // below the baseline, negative
    float lineGap = 0.0f;
    float LineHeight() const { return ascent - descent + lineGap; }
};

class Font {
public:
    static constexpr std::uintmax_t MAX_FILE_BYTES = 64u * 1024u * 1024u;
    static constexpr const char* DEFAULT_FAMILY = "WenQuanYi Micro Hei";

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads face faceIndex of a .ttf/.ttc file; null with *error set on failure.
    static std::unique_ptr<Font> LoadFile(const std::filesystem::path& file, int faceIndex, std::string* error);
    // The file (and face index) of the best installed match for family that
    // covers Chinese; empty when fontconfig finds nothing.
    static std::filesystem::path FindFontFile(const std::string& family, int* faceIndex);
    // The default UI font; null with *error when none can be loaded.
    static std::unique_ptr<Font> LoadDefault(std::string* error);

    FontMetrics Metrics(float pixelHeight) const;
    bool HasGlyph(char32_t cp) const;
    // Rasterises one code point at a pixel height (missing ones draw the
    // font's box glyph). Reuses out's pixel storage.
    void Rasterize(char32_t cp, float pixelHeight, GlyphBitmap& out) const;

private:
    Font();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace bt::render
