#pragma once
// Figures of a stereo mix (interleaved floats) and a WAV writer, to judge
// and to listen to what the mixer made.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bt::test {

struct MixStats {
    size_t frames = 0;
    float peak = 0.0f;
    double rms = 0.0;
    size_t clipped = 0;          // samples at or past 0.999 of full scale
    double correlation = 1.0;    // of left and right; 1 when either is silent
    double differenceRms = 0.0;  // RMS of left minus right

    double PeakDb() const { return peak > 0.0f ? 20.0 * std::log10(peak) : -200.0; }
    double RmsDb() const { return rms > 0.0 ? 20.0 * std::log10(rms) : -200.0; }
};

inline MixStats MeasureMix(const std::vector<float>& s) {
    MixStats m;
    m.frames = s.size() / 2;
    double sumSq = 0, sl = 0, sr = 0, sll = 0, srr = 0, slr = 0, sdd = 0;
    for (size_t i = 0; i < m.frames; ++i) {
        const double l = s[2 * i], r = s[2 * i + 1];
        m.peak = std::max({m.peak, std::abs(s[2 * i]), std::abs(s[2 * i + 1])});
        m.clipped += (std::abs(l) >= 0.999 ? 1 : 0) + (std::abs(r) >= 0.999 ? 1 : 0);
        sumSq += l * l + r * r;
        sl += l;
        sr += r;
        sll += l * l;
        srr += r * r;
        slr += l * r;
        sdd += (l - r) * (l - r);
    }
    if (m.frames == 0) return m;
    const double n = static_cast<double>(m.frames);
    m.rms = std::sqrt(sumSq / (2.0 * n));
    m.differenceRms = std::sqrt(sdd / n);
    const double vl = sll / n - (sl / n) * (sl / n), vr = srr / n - (sr / n) * (sr / n);
    if (vl > 1e-20 && vr > 1e-20) m.correlation = (slr / n - (sl / n) * (sr / n)) / std::sqrt(vl * vr);
    return m;
}

// 16-bit PCM stereo; false when the file cannot be written.
inline bool WriteWav(const std::string& path, const std::vector<float>& s, int rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const auto bytes = static_cast<uint32_t>(s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (float x : s) {
        const auto v = static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
        std::fwrite(&v, 2, 1, f);
    }
    return std::fclose(f) == 0;
}

}  // namespace bt::test
