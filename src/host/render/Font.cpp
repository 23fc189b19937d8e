/*
 * Finds a font file through fontconfig, loads it whole into memory and turns its outlines into
 * coverage bitmaps with stb_truetype. LoadDefault chains FindFontFile and LoadFile; a font that
 * LoadFile returns has passed its checks, so the const methods use it without checking again.
 */
#include "host/render/Font.h"

#include <fstream>
#include <system_error>

#include <fontconfig/fontconfig.h>
#include <stb_truetype.h>

namespace bt::render {

// stb_truetype keeps a pointer into the file's bytes and does not copy them, so data has to live
// unchanged as long as info is used.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

Font::Font() : m_impl(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::LoadFile(const std::filesystem::path& file, int faceIndex, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = file.string() + ": " + why;
        return nullptr;
    };
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return fail("cannot be read");
    // The upper bound is tested before the buffer is allocated, so a huge file costs no memory.
    if (size < 12 || size > MAX_FILE_BYTES) return fail("not a font file of a sensible size");
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be opened");
    std::unique_ptr<Font> font(new Font());
    font->m_impl->data.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(font->m_impl->data.data()), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return fail("short read");
    const unsigned char* bytes = font->m_impl->data.data();
    // A plain font file counts as one face, a .ttc collection as several, and unknown data gives 0
    // or less.
    const int faces = stbtt_GetNumberOfFonts(bytes);
    if (faces <= 0 || faceIndex < 0 || faceIndex >= faces) return fail("has no face " + std::to_string(faceIndex));
    const int offset = stbtt_GetFontOffsetForIndex(bytes, faceIndex);
    if (offset < 0 || static_cast<std::uintmax_t>(offset) >= size) return fail("bad face offset");
    if (stbtt_InitFont(&font->m_impl->info, bytes, offset) == 0) return fail("not a TrueType font");
    return font;
}

std::filesystem::path Font::FindFontFile(const std::string& family, int* faceIndex) {
    if (faceIndex) *faceIndex = 0;
    if (FcInit() == FcFalse) return {};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern == nullptr) return {};
    // Makes the match favour faces that cover Chinese, also when the family itself is not
    // installed.
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::filesystem::path path;
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            // The string belongs to match, so it is copied into path before match is destroyed.
            path = reinterpret_cast<const char*>(file);
            int index = 0;
            if (faceIndex && FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) *faceIndex = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcFini();  // the font is read once; fontconfig's caches are not needed after
    return path;
}

std::unique_ptr<Font> Font::LoadDefault(std::string* error) {
    int index = 0;
    const std::filesystem::path file = FindFontFile(DEFAULT_FAMILY, &index);
    if (file.empty()) {
        if (error) *error = "no font found through fontconfig for '" + std::string(DEFAULT_FAMILY) + "'";
        return nullptr;
    }
    return LoadFile(file, index, error);
}

FontMetrics Font::Metrics(float pixelHeight) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&m_impl->info, &ascent, &descent, &gap);
    // The scale makes ascent minus descent equal pixelHeight. With ascent 1900, descent -500 and a
    // height of 24, s is 24 / 2400 = 0.01, which gives 19 and -5.
    const float s = stbtt_ScaleForPixelHeight(&m_impl->info, pixelHeight);
    return FontMetrics{ascent * s, descent * s, gap * s};
}

// Glyph index 0 is the font's missing-glyph box.
bool Font::HasGlyph(char32_t cp) const { return stbtt_FindGlyphIndex(&m_impl->info, static_cast<int>(cp)) != 0; }

void Font::Rasterize(char32_t cp, float pixelHeight, GlyphBitmap& out) const {
    const stbtt_fontinfo* info = &m_impl->info;
    const int glyph = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
    const float s = stbtt_ScaleForPixelHeight(info, pixelHeight);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(info, glyph, &advance, &bearing);
    out.advance = advance * s;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(info, glyph, s, s, &x0, &y0, &x1, &y1);
    out.offsetX = x0;
    out.offsetY = y0;
    out.width = std::max(0, x1 - x0);
    out.height = std::max(0, y1 - y0);
    // A space has an empty box: no pixels are stored and nothing is drawn, but its advance still
    // moves the pen.
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    if (out.width > 0 && out.height > 0) {
        stbtt_MakeGlyphBitmap(info, out.pixels.data(), out.width, out.height, out.width, s, s, glyph);
    }
}

}  // namespace bt::render
