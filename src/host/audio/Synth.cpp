/*
 * Checks a JSON recipe, flattens it into one list of layers and mixes these additively into a
 * buffer of float samples. The notes of a sequence become ordinary layers copied from its voice,
 * so rendering knows nothing of sequences. Errors travel up as text, empty on success, and the
 * caller's clip pointer is set only after everything has passed. The last steps depend on their
 * order: render, fold or cut to the duration, then scale and soft clip, so a folded tail is
 * limited together with the sound it lands on.
 */
#include "host/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace bt {
namespace {

// The defaults stand for keys the recipe leaves out. A negative freqEnd means no sweep and a
// negative length means attack + decay; ReadLayer refuses negative values for both, so a recipe
// gets these meanings only by omitting the key.
struct Layer {
    std::string wave = "sine";
    float freq = 440.0f;
    float freqEnd = -1.0f;
    float start = 0.0f;
    float length = -1.0f;
    float attack = 0.005f;
    float decay = 0.2f;
    float volume = 0.5f;
    float vibrato = 0.0f;
    float cutoff = -1.0f;  // one-pole low-pass in Hz; none when not positive
};

enum class Wave { SINE, SQUARE, SAW, TRIANGLE, NOISE };

// The names were checked in ReadLayer, so only "sine" reaches the fallback.
Wave WaveOf(const std::string& name) {
    if (name == "square") return Wave::SQUARE;
    if (name == "saw") return Wave::SAW;
    if (name == "triangle") return Wave::TRIANGLE;
    if (name == "noise") return Wave::NOISE;
    return Wave::SINE;
}

// An absent key is not an error: out keeps the default its caller put there.
std::string ReadNumber(const nlohmann::json& j, const char* key, float lo, float hi, float& out) {
    if (!j.contains(key)) return {};
    if (!j[key].is_number()) return std::string("'") + key + "': expected a number";
    const float v = j[key].get<float>();
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(v >= lo && v <= hi)) return std::string("'") + key + "': out of range";
    out = v;
    return {};
}

// Overwrites only the keys that are present and stops at the first bad one. The layer may be half
// filled by then, so a caller must drop it on an error.
std::string ReadLayer(const nlohmann::json& j, Layer& l) {
    if (!j.is_object()) return "a layer must be an object";
    if (j.contains("wave")) {
        if (!j["wave"].is_string()) return "'wave': expected a string";
        l.wave = j["wave"].get<std::string>();
        static const char* const waves[] = {"sine", "square", "saw", "triangle", "noise"};
        if (std::find(std::begin(waves), std::end(waves), l.wave) == std::end(waves)) {
            return "'wave': unknown wave '" + l.wave + "'";
        }
    }
    // Each row holds a key, its lowest and highest allowed value, and the field it fills.
    for (auto [key, lo, hi, ptr] : {std::tuple{"freq", 1.0f, 20000.0f, &l.freq},
                                    std::tuple{"freqEnd", 1.0f, 20000.0f, &l.freqEnd},
                                    std::tuple{"start", 0.0f, 60.0f, &l.start},
                                    std::tuple{"length", 0.0f, 60.0f, &l.length},
                                    std::tuple{"attack", 0.0f, 10.0f, &l.attack},
                                    std::tuple{"decay", 0.0f, 60.0f, &l.decay},
                                    std::tuple{"volume", 0.0f, 2.0f, &l.volume},
                                    std::tuple{"vibrato", 0.0f, 50.0f, &l.vibrato},
                                    std::tuple{"cutoff", 20.0f, 20000.0f, &l.cutoff}}) {
        std::string err = ReadNumber(j, key, lo, hi, *ptr);
        if (!err.empty()) return err;
    }
    return {};
}

// The phase counts cycles and only its fraction matters. Noise ignores it and advances the
// caller's state instead, so that state must live as long as the layer being rendered.
float Osc(Wave wave, double phase, uint32_t& noise) {
    const double p = phase - std::floor(phase);
    switch (wave) {
        case Wave::SINE: return static_cast<float>(std::sin(2.0 * std::numbers::pi * p));
        case Wave::SQUARE: return p < 0.5 ? 0.8f : -0.8f;
        case Wave::SAW: return static_cast<float>(2.0 * p - 1.0) * 0.8f;
        case Wave::TRIANGLE: return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
        case Wave::NOISE: break;
    }
    // Unsigned overflow wraps, as the generator needs. The top 24 bits divided by 2^23 give 0 to
    // just under 2, so the result lies in [-1, 1).
    noise = noise * 1664525u + 1013904223u;
    return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

// Adds the layer to what out already holds and grows it with silence where needed, so layers may
// overlap and come in any order of start.
void Render(const Layer& l, std::vector<float>& out, uint32_t seed) {
    const int rate = Synth::SAMPLE_RATE;
    const float len = l.length >= 0.0f ? l.length : l.attack + l.decay;
    const auto first = static_cast<size_t>(l.start * rate);
    const auto count = static_cast<size_t>(len * rate);
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    const Wave wave = WaveOf(l.wave);
    double phase = 0.0;
    uint32_t noise = seed;
    const float fEnd = l.freqEnd > 0.0f ? l.freqEnd : l.freq;
    const bool sweeps = fEnd != l.freq;
    // One-pole low-pass: y += a (x - y).
    const float a = l.cutoff > 0.0f
                        ? 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * l.cutoff / static_cast<float>(rate))
                        : 1.0f;
    float y = 0.0f;
    double decayEnv = -1.0;
    // The factor for one sample of exp(-4 d / decay). After `decay` seconds the envelope is at
    // exp(-4), about 0.018, and a longer length lets it ring on from there.
    const double decayStep = l.decay > 0.0f ? std::exp(-4.0 / (static_cast<double>(l.decay) * rate)) : 0.0;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        // Exponential sweep sounds natural for drops and zaps.
        float f = l.freq;
        if (sweeps) {
            // Goes from 0 at the first sample to 1 at the last, so the sweep spans the whole
            // layer; the guard avoids 0 / 0 when there is one sample.
            const float u = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
            // Equal times give equal pitch ratios: a sweep from 400 to 100 Hz passes 200 Hz
            // halfway.
            f = l.freq * std::pow(fEnd / l.freq, u);
        }
        // The vibrato value is the rate in Hz; the depth is fixed at 1 %, so 440 Hz swings between
        // 435.6 and 444.4.
        if (l.vibrato > 0.0f) f *= 1.0f + 0.01f * std::sin(2.0f * std::numbers::pi_v<float> * l.vibrato * t);
        // Summing the increments keeps the wave continuous while f changes; computing f * t afresh
        // would make the phase jump.
        phase += static_cast<double>(f) / rate;
        float env;
        if (t < l.attack) {
            env = l.attack > 0.0f ? t / l.attack : 1.0f;
        } else if (l.decay > 0.0f) {
            // exp(-4 d / decay) for d = t - attack, stepped by one factor per
            // sample (long music stems make the exponential per sample costly).
            if (decayEnv < 0.0) decayEnv = std::exp(-4.0 * static_cast<double>(t - l.attack) / l.decay);
            env = static_cast<float>(decayEnv);
            decayEnv *= decayStep;
        } else {
            // Without a decay the layer falls silent right after its attack, whatever its length.
            env = 0.0f;
        }
        y += a * (Osc(wave, phase, noise) - y);
        out[first + i] += y * env * l.volume;
    }
}

}  // namespace

std::string Synth::Make(const std::string& name, const nlohmann::json& recipe, std::shared_ptr<AudioClip>& out) {
    if (!recipe.is_object()) return "recipe must be an object";
    std::vector<Layer> layers;
    if (recipe.contains("layers")) {
        if (!recipe["layers"].is_array()) return "'layers': expected an array";
        for (size_t i = 0; i < recipe["layers"].size(); ++i) {
            Layer l;
            std::string err = ReadLayer(recipe["layers"][i], l);
            if (!err.empty()) return "layers[" + std::to_string(i) + "]: " + err;
            layers.push_back(l);
        }
    }
    // Notes: {"voice": layer, "step": seconds per note, "notes": [midi, null
    // for a rest, or [midi...] for a chord], "offset": seconds before the
    // first note, "repeat": times the notes run, "sweep": end/start pitch
    // ratio of every note (a kick drum falls), "transpose": semitones}.
    if (recipe.contains("sequence")) {
        const auto& s = recipe["sequence"];
        if (!s.is_array()) return "'sequence': expected an array";
        for (size_t k = 0; k < s.size(); ++k) {
            const auto& seq = s[k];
            const std::string where = "sequence[" + std::to_string(k) + "]";
            if (!seq.is_object()) return where + ": expected an object";
            Layer base;
            // A missing voice reads as an empty object, which leaves the defaults of Layer.
            std::string err = ReadLayer(seq.contains("voice") ? seq["voice"] : nlohmann::json::object(), base);
            if (!err.empty()) return where + ".voice: " + err;
            float step = 0.25f, offset = 0.0f, repeat = 1.0f, sweep = 1.0f, transpose = 0.0f;
            for (auto [key, lo, hi, ptr] : {std::tuple{"step", 0.01f, 10.0f, &step},
                                            std::tuple{"offset", 0.0f, 60.0f, &offset},
                                            std::tuple{"repeat", 1.0f, 64.0f, &repeat},
                                            std::tuple{"sweep", 0.01f, 100.0f, &sweep},
                                            std::tuple{"transpose", -48.0f, 48.0f, &transpose}}) {
                err = ReadNumber(seq, key, lo, hi, *ptr);
                if (!err.empty()) return where + ": " + err;
            }
            if (!seq.contains("notes") || !seq["notes"].is_array()) return where + ": 'notes': expected an array";
            const auto& notes = seq["notes"];
            // Appends one note as a copy of the voice, or returns false if it is no valid note.
            // The pitch, sweep and start set here replace any the voice has.
            auto addNote = [&](const nlohmann::json& note, float start) -> bool {
                if (!note.is_number()) return false;
                const float midi = note.get<float>() + transpose;
                // Checked after transposing: 130 with a transpose of -12 passes, 120 with +12 does
                // not.
                if (!(midi >= 0.0f && midi <= 127.0f)) return false;
                Layer l = base;
                // MIDI note 69 is 440 Hz and 12 semitones double it, so 57 gives 220 Hz.
                l.freq = 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
                l.freqEnd = sweep != 1.0f ? l.freq * sweep : -1.0f;
                l.start = start;
                // A voice without a length fills one step; one with a longer length overlaps the
                // notes after it.
                if (l.length < 0.0f) l.length = step;
                layers.push_back(l);
                return true;
            };
            // The fraction of repeat is dropped: 2.9 runs the notes twice.
            for (int r = 0; r < static_cast<int>(repeat); ++r) {
                for (size_t n = 0; n < notes.size(); ++n) {
                    // Steps count on across repeats, rests included. With 4 notes, step 0.5 and
                    // offset 1, r = 1 and n = 2 give 1 + 0.5 * 6 = 4 s.
                    const float start =
                        offset + step * static_cast<float>(r * static_cast<int>(notes.size()) + static_cast<int>(n));
                    const auto& note = notes[n];
                    if (note.is_null()) continue;
                    bool ok = true;
                    if (note.is_array()) {
                        // The notes of a chord share one start; an empty array acts as a rest.
                        for (const auto& c : note) ok = ok && addNote(c, start);
                    } else {
                        ok = addNote(note, start);
                    }
                    if (!ok) return where + ": notes must be MIDI numbers 0-127, null or arrays of them";
                }
            }
        }
    }
    // Also reached when the keys exist but give no sound, such as a sequence of rests only.
    if (layers.empty()) return "a recipe needs 'layers' or 'sequence'";
    // A negative duration means none was given, and the clip keeps the length its layers need.
    float volume = 1.0f, duration = -1.0f;
    std::string err = ReadNumber(recipe, "volume", 0.0f, 4.0f, volume);
    if (err.empty()) err = ReadNumber(recipe, "duration", 0.0f, 120.0f, duration);
    if (!err.empty()) return err;
    // A loop's sound that rings past its end is folded back onto its start,
    // so the clip repeats without a seam.
    bool loop = false;
    if (recipe.contains("loop")) {
        if (!recipe["loop"].is_boolean()) return "'loop': expected true or false";
        loop = recipe["loop"].get<bool>();
        if (loop && !(duration > 0.0f)) return "'loop': needs a 'duration'";
    }
    // In a loop a sound that starts after the end would only be folded onto
    // the start: a pattern repeated too often, not an intended note.
    for (size_t i = 0; loop && i < layers.size(); ++i) {
        if (layers[i].start >= duration) return "'loop': a sound starts after the end of the loop";
    }
    std::vector<float> samples;
    uint32_t seed = 0x9e3779b9u;
    // The cast makes the seed the same whether char is signed or not, so a name gives the same
    // noise on each platform.
    for (char c : name) seed = seed * 31u + static_cast<uint8_t>(c);
    // The index gives each layer its own seed; two equal noise layers would otherwise just add up
    // to a louder copy.
    for (size_t i = 0; i < layers.size(); ++i) Render(layers[i], samples, seed + static_cast<uint32_t>(i));
    if (duration >= 0.0f) {
        // Rounded because 0.7 as a float gives about 33599.9994 samples, which truncation would
        // leave one short.
        const auto n = static_cast<size_t>(std::lround(static_cast<double>(duration) * SAMPLE_RATE));
        if (loop) {
            // Reads at n and above, writes below n. With n = 48000, samples 48100 and 96100 both
            // land on 100, so a long tail wraps repeatedly.
            for (size_t i = n; i < samples.size(); ++i) samples[i % n] += samples[i];
        }
        // Drops the tail, already folded in for a loop, or pads with silence when the layers end
        // early.
        samples.resize(n, 0.0f);
    }
    // Soft clip keeps stacked layers from distorting harshly.
    for (float& x : samples) x = std::tanh(x * volume);
    out = std::make_shared<AudioClip>(name, SAMPLE_RATE, std::move(samples));
    return {};
}

}  // namespace bt
