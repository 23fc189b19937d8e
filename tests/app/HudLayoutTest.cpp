// The level's HUD and touch controls laid out at the screen sizes players
// meet (landscape and portrait phones, desktop windows, notched screens),
// measured on the real rectangles of the shipped level scene: everything on
// screen and inside the safe area, the knobs inside their rings at full
// deflection, the fire and weapon buttons clear of the sticks, and the top
// bar's panels clear of each other and of the controls.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "app/LevelRun.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/input/Screen.h"
#include "host/ui/Graphic.h"
#include "host/ui/RectTransform.h"
#include "host/ui/Text.h"
#include "host/ui/TextMeasurer.h"
#include "player/JoystickMove.h"
#include "player/JoystickRotate.h"

namespace bt {
namespace {

constexpr float EPS = 0.5f;  // half a pixel of rounding

struct ScreenCase {
    const char* name;
    int width;
    int height;
    ScreenInsets insets;
};

std::string Describe(const ScreenRect& r) {
    return "[" + std::to_string(r.min.x) + "," + std::to_string(r.min.y) + " .. " + std::to_string(r.max.x) +
           "," + std::to_string(r.max.y) + "]";
}

bool Inside(const ScreenRect& inner, const ScreenRect& outer) {
    return inner.min.x >= outer.min.x - EPS && inner.min.y >= outer.min.y - EPS &&
           inner.max.x <= outer.max.x + EPS && inner.max.y <= outer.max.y + EPS;
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    const ScreenRect i = a.Intersect(b);
    return i.Width() > EPS && i.Height() > EPS;
}

// A round element (ring, knob, fire button) as a circle.
struct Circle {
    glm::vec2 c;
    float r;
};
Circle CircleOf(const ScreenRect& rect) {
    return Circle{rect.Center(), std::min(rect.Width(), rect.Height()) * 0.5f};
}
bool Overlap(const Circle& a, const Circle& b) {
    return glm::distance(a.c, b.c) < a.r + b.r - EPS;
}
bool Overlap(const Circle& a, const ScreenRect& b) {
    const glm::vec2 nearest = glm::clamp(a.c, b.min, b.max);
    return glm::distance(nearest, a.c) < a.r - EPS;
}

class HudLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_run = std::make_unique<test::LevelRun>(1, false);
        ASSERT_EQ(m_run->error, "");
        m_engine = m_run->engine.get();
        m_run->Play(3);
    }
    void TearDown() override { Screen::Reset(); }

    SceneObject& Object(const char* path) {
        SceneObject* o = m_engine->GetScene().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        if (o == nullptr) throw std::runtime_error(path);
        return *o;
    }
    ScreenRect RectAt(const char* path) { return Object(path).GetComponent<RectTransform>()->WorldRect(); }

    std::unique_ptr<test::LevelRun> m_run;
    Engine* m_engine = nullptr;  // the run's
};

TEST_F(HudLayoutTest, EverySizeKeepsControlsAndHudApartInsideTheSafeArea) {
    const ScreenCase cases[] = {
        {"desktop 1280x720", 1280, 720, {}},
        {"phone 1920x1080", 1920, 1080, {}},
        {"portrait 720x1280", 720, 1280, {}},
        {"wide phone 2400x1080", 2400, 1080, {}},
        // A notch on the left, rounded corners and a gesture bar.
        {"notched 2400x1080", 2400, 1080, {120.0f, 0.0f, 60.0f, 40.0f}},
        {"notched portrait 1080x2400", 1080, 2400, {0.0f, 130.0f, 0.0f, 70.0f}},
    };
    const char* topPanels[] = {"HUD/Top/HealthBack", "HUD/Top/ArmorBar",  "HUD/Top/ScoreBack",
                               "HUD/Top/WaveBack",   "HUD/Top/WaveTimer", "HUD/Top/InfestationTimer"};
    const char* weaponButtons[] = {"Controls/Bottom/WeaponButtons/PrimaryWeaponButton",
                                   "Controls/Bottom/WeaponButtons/SecondaryWeaponButton",
                                   "Controls/Bottom/WeaponButtons/SpecialWeaponButton"};

    for (const ScreenCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        Screen::SetSize(sc.width, sc.height);
        Screen::ClearSafeArea();
        Screen::SetSafeInsets(sc.insets);
        // The sticks pick up the new size on their next frame.
        m_engine->RunFrame();
        const ScreenRect safe = Screen::SafeArea();
        ASSERT_GT(safe.Width(), 0.0f);

        // Every picture and label of both canvases, shown or hidden (the
        // infestation timer and power-up banner appear during play).
        for (const char* root : {"HUD", "Controls"}) {
            std::vector<Graphic*> graphics;
            Object(root).GetComponentsInChildren<Graphic>(graphics, true);
            ASSERT_GT(graphics.size(), 10u);
            for (const Graphic* g : graphics) {
                const RectTransform* rt = g->GetComponent<RectTransform>();
                ASSERT_NE(rt, nullptr) << g->Owner()->Name();
                const ScreenRect r = rt->WorldRect();
                EXPECT_TRUE(Inside(r, safe))
                    << g->Owner()->Name() << " " << Describe(r) << " outside " << Describe(safe);
            }
        }

        // Each knob pushed to the edge of its travel in eight directions
        // stays inside its ring and on screen, and comes back to rest.
        std::vector<std::pair<const char*, JoystickMove*>> sticks = {
            {"Controls/Bottom/MoveStick", JoystickMove::instance.Get()},
            {"Controls/Bottom/AimStick", JoystickRotate::instance.Get()},
        };
        std::vector<Circle> rings;
        for (auto& [ringPath, stick] : sticks) {
            SCOPED_TRACE(ringPath);
            ASSERT_NE(stick, nullptr);
            const Circle ring = CircleOf(RectAt(ringPath));
            rings.push_back(ring);
            ASSERT_GT(stick->_r, 0.0f);
            for (int k = 0; k < 8; ++k) {
                const float a = static_cast<float>(k) * 0.785398f;
                stick->SetHAndF(stick->centerPos + glm::vec2(std::cos(a), std::sin(a)) * (stick->_r * 3.0f));
                const ScreenRect knobRect = stick->GetComponent<RectTransform>()->WorldRect();
                const Circle knob = CircleOf(knobRect);
                EXPECT_LE(glm::distance(knob.c, ring.c) + knob.r, ring.r + EPS)
                    << "knob " << Describe(knobRect) << " leaves its ring at direction " << k << " (travel "
                    << stick->_r << " px)";
                EXPECT_TRUE(Inside(knobRect, safe)) << Describe(knobRect);
            }
            stick->SetHAndF(stick->centerPos);
            EXPECT_EQ(stick->H(), 0.0f);
        }
        EXPECT_FALSE(Overlap(rings[0], rings[1])) << "the two sticks overlap";

        const ScreenRect fireRect = RectAt("Controls/Bottom/FireButton");
        const Circle fire = CircleOf(fireRect);
        for (const Circle& ring : rings) EXPECT_FALSE(Overlap(fire, ring)) << "fire button on a stick";

        std::vector<ScreenRect> controls = {fireRect};
        for (const Circle& ring : rings) controls.push_back(ScreenRect{ring.c - ring.r, ring.c + ring.r});
        for (size_t i = 0; i < std::size(weaponButtons); ++i) {
            const ScreenRect b = RectAt(weaponButtons[i]);
            for (const Circle& ring : rings)
                EXPECT_FALSE(Overlap(ring, b)) << weaponButtons[i] << " on a stick";
            EXPECT_FALSE(Overlap(fire, b)) << weaponButtons[i] << " on the fire button";
            for (size_t j = i + 1; j < std::size(weaponButtons); ++j) {
                EXPECT_FALSE(Overlap(b, RectAt(weaponButtons[j])))
                    << weaponButtons[i] << " / " << weaponButtons[j];
            }
            controls.push_back(b);
        }

        // The top bar: no two panels on each other (the wave and infestation
        // timers take turns in one place), none on a control, nor the
        // power-up banner.
        for (size_t i = 0; i < std::size(topPanels); ++i) {
            const ScreenRect a = RectAt(topPanels[i]);
            for (size_t j = i + 1; j < std::size(topPanels); ++j) {
                const bool takeTurns = std::string(topPanels[i]) == "HUD/Top/WaveTimer" &&
                                       std::string(topPanels[j]) == "HUD/Top/InfestationTimer";
                if (takeTurns) continue;
                EXPECT_FALSE(Overlap(a, RectAt(topPanels[j])))
                    << topPanels[i] << " " << Describe(a) << " / " << topPanels[j] << " "
                    << Describe(RectAt(topPanels[j]));
            }
            for (const ScreenRect& c : controls)
                EXPECT_FALSE(Overlap(a, c)) << topPanels[i] << " on a control";
        }
        const ScreenRect banner = RectAt("HUD/PowerUpName");
        for (const ScreenRect& c : controls)
            EXPECT_FALSE(Overlap(banner, c)) << "power-up banner on a control";
        for (const char* p : topPanels)
            EXPECT_FALSE(Overlap(banner, RectAt(p))) << "power-up banner on " << p;

        // Every label's words fit across its rectangle, the changing ones
        // with the longest values play gives them.
        const std::pair<const char*, const char*> samples[] = {
            {"HUD/Top/WaveBack/Wave", "88"},
            {"HUD/Top/WaveBack/WaveMax", "/10"},
            {"HUD/Top/WaveTimer/WaveTimerText", "40"},
            {"HUD/Top/InfestationTimer/InfestationTimerText", "30"},
            {"HUD/Top/ScoreBack/Score", "99999"},
            {"HUD/Top/HealthBack/HealthText", "250"},
        };
        const FixedAdvanceTextMeasurer measurer;
        for (const char* root : {"HUD", "Controls"}) {
            std::vector<Text*> texts;
            Object(root).GetComponentsInChildren<Text>(texts, true);
            for (const Text* text : texts) {
                std::string content = text->text;
                for (const auto& [path, sample] : samples) {
                    if (Object(path).GetComponent<Text>() == text) content = sample;
                }
                const RectTransform* rt = text->GetComponent<RectTransform>();
                const float width = measurer.Measure(content, text->fontSize * rt->CanvasScale()).x;
                EXPECT_LE(width, rt->WorldRect().Width() + EPS)
                    << text->Owner()->Name() << " \"" << content << "\" does not fit";
            }
        }

        // The wave number and its "/N" are two labels that read as one:
        // the number ends where the maximum begins.
        const ScreenRect wave = RectAt("HUD/Top/WaveBack/Wave");
        const ScreenRect waveMax = RectAt("HUD/Top/WaveBack/WaveMax");
        EXPECT_NEAR(wave.max.x, waveMax.min.x, EPS);
        EXPECT_EQ(Object("HUD/Top/WaveBack/Wave").GetComponent<Text>()->alignment, TextAlign::RIGHT);
        EXPECT_EQ(Object("HUD/Top/WaveBack/WaveMax").GetComponent<Text>()->alignment, TextAlign::LEFT);
    }
}

}  // namespace
}  // namespace bt
