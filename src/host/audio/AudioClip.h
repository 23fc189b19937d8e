#pragma once
// A sound in memory: mono float samples at a sample rate. Clips whose names
// differ only in a trailing number (zombieGrowl1, zombieGrowl2, ...) are
// takes of one sound, their family; the mixer keeps many voices of one
// family from stacking up.

#include <string>
#include <vector>

namespace bt {

class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, std::vector<float> samples)
        : m_name(std::move(name)), m_sampleRate(sampleRate), m_samples(std::move(samples)) {
        // A name that is all digits is its own family.
        const size_t stem = m_name.find_last_not_of("0123456789") + 1;
        m_family = stem > 0 ? m_name.substr(0, stem) : m_name;
    }
    const std::string& Name() const { return m_name; }
    // The name without its trailing number.
    const std::string& Family() const { return m_family; }
    int SampleRate() const { return m_sampleRate; }
    const std::vector<float>& Samples() const { return m_samples; }
    size_t SampleCount() const { return m_samples.size(); }
    float Length() const { return m_sampleRate > 0 ? static_cast<float>(m_samples.size()) / m_sampleRate : 0.0f; }

private:
    std::string m_name;
    std::string m_family;
    int m_sampleRate;
    std::vector<float> m_samples;
};

}  // namespace bt
