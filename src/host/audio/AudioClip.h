#pragma once
// A sound in memory: mono float samples at a sample rate.

#include <string>
#include <vector>

namespace bt {

class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, std::vector<float> samples)
        : m_name(std::move(name)), m_sampleRate(sampleRate), m_samples(std::move(samples)) {}
    const std::string& Name() const { return m_name; }
    int SampleRate() const { return m_sampleRate; }
    const std::vector<float>& Samples() const { return m_samples; }
    size_t SampleCount() const { return m_samples.size(); }
    float Length() const { return m_sampleRate > 0 ? static_cast<float>(m_samples.size()) / m_sampleRate : 0.0f; }

private:
    std::string m_name;
    int m_sampleRate;
    std::vector<float> m_samples;
};

}  // namespace bt
