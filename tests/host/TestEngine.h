/*
 * Builds a headless engine whose data and config folders lie in a fresh directory under /tmp,
 * steps it frame by frame, and deletes the directory afterwards.
 */
#pragma once
// A headless engine in a temporary folder, for tests.

#include <filesystem>
#include <memory>
#include <string>

#include "host/Engine.h"

namespace bt::test {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/bt-test-XXXXXX";
        m_path = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct TestEngine {
    // Declared before the engine and so destroyed after it: the folder outlasts the engine's
    // shutdown.
    TempDir dir;
    std::unique_ptr<Engine> engine;

    explicit TestEngine(uint64_t seed = 1, std::unique_ptr<AudioDevice> audio = nullptr) {
        EngineOptions o;
        o.headless = true;
        o.seed = seed;
        o.dataDir = dir.Path() / "data";
        o.configDir = dir.Path() / "config";
        engine = std::make_unique<Engine>(o, std::move(audio));
    }
    Engine& operator*() { return *engine; }
    Engine* operator->() { return engine.get(); }
    Scene& GetScene() { return engine->GetScene(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
};

}  // namespace bt::test
