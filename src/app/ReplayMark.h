#pragma once
// The mark a window shows while it records the run into a file: a red dot
// and "REC" in the top-right corner of the safe area, on a canvas above
// every other. It is a canvas of the scene like the HUD's, drawn by the UI's
// own path, so headless runs lay it out too. It survives scene loads; while
// hidden it does not exist, so a recorded run counts the same objects as
// its replay.

#include "host/Engine.h"
#include "host/Handle.h"
#include "host/SceneObject.h"

namespace bt {

class ReplayMark {
public:
    static constexpr const char* OBJECT_NAME = "ReplayMark";
    static constexpr const char* LABEL = "REC";

    explicit ReplayMark(Engine& engine) : m_engine(engine) {}
    ~ReplayMark() { Show(false); }
    ReplayMark(const ReplayMark&) = delete;
    ReplayMark& operator=(const ReplayMark&) = delete;

    void Show(bool shown);
    bool Shown() const { return static_cast<bool>(m_root); }

private:
    Engine& m_engine;
    Handle<SceneObject> m_root;
};

}  // namespace bt
