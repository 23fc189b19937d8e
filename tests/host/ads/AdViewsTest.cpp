// The ad network's views: built headless with their named buttons, kept over
// scene loads, laid out inside the safe area (the banner clear of the stick
// corners, in both orientations), and the video player that covers the
// screen, takes the pointers and counts down.

#include <gtest/gtest.h>

#include "host/ads/AdTestScene.h"
#include "host/ads/AdViews.h"
#include "host/ui/Button.h"
#include "host/ui/Text.h"

namespace bt {
namespace {

using adsdk::AdKind;
using adsdk::AdViews;
using adsdk::LocalAdNetworkOptions;
using test::AdTestScene;

// Full paths are for FindByPath, which also finds views that are not on screen; Shown takes the
// bare object name.
constexpr const char* SKIP = "AdCanvas/AdVideo/AdVideoSafeArea/AdSkipButton";
constexpr const char* CLOSE = "AdCanvas/AdVideo/AdVideoSafeArea/AdCloseButton";
constexpr const char* COUNTDOWN = "AdCanvas/AdVideo/AdVideoSafeArea/AdVideoCountdown";
constexpr const char* BLOCK = "AdCanvas/AdVideo/AdVideoSafeArea/AdVideoCard/AdVideoBlock";
constexpr const char* STRIP = "AdCanvas/AdBanner/AdBannerSafeArea/AdBannerStrip";
constexpr const char* BANNER_TEXT = "AdCanvas/AdBanner/AdBannerSafeArea/AdBannerStrip/AdBannerText";
constexpr const char* BANNER_CLOSE = "AdCanvas/AdBanner/AdBannerSafeArea/AdBannerStrip/BannerCloseButton";
constexpr const char* CARD = "AdCanvas/AdInterstitial/AdInterstitialSafeArea/AdInterstitialCard";
constexpr const char* CARD_CLOSE =
    "AdCanvas/AdInterstitial/AdInterstitialSafeArea/AdInterstitialCard/InterstitialCloseButton";
// Slack for float rounding when rectangles are compared in screen units.
constexpr float EPS = 0.01f;

// A missing object is recorded as a failure and yields a default rectangle, so the calling test
// runs on instead of dereferencing null.
ScreenRect RectAt(AdTestScene& t, const char* path) {
    SceneObject* obj = t.s.GetScene().FindByPath(path);
    EXPECT_NE(obj, nullptr) << path;
    return obj != nullptr ? obj->GetComponent<RectTransform>()->WorldRect() : ScreenRect{};
}
// The AdViews size constants are in canvas units; multiplying by this factor makes them comparable
// with a WorldRect. It depends on the screen size, so read it after the size is set and a frame
// has run.
float CanvasScale(AdTestScene& t) {
    return t.s.GetScene().FindByPath("AdCanvas")->GetComponent<Canvas>()->ScaleFactor();
}
// Touching edges count as inside. With an outer left edge at 100, an inner edge at 99.995 passes
// and one at 99.98 fails.
bool Inside(const ScreenRect& inner, const ScreenRect& outer) {
    return inner.min.x >= outer.min.x - EPS && inner.min.y >= outer.min.y - EPS &&
           inner.max.x <= outer.max.x + EPS && inner.max.y <= outer.max.y + EPS;
}
// The path must name an existing object that has a Text component.
std::string TextAt(AdTestScene& t, const char* path) {
    return t.s.GetScene().FindByPath(path)->GetComponent<Text>()->text;
}

TEST(AdViewsTest, TheViewsExistHeadlessWithTheirButtonsAndSurviveSceneLoads) {
    AdTestScene t;
    // The builder adds nothing and returns an empty string, meaning no error, so the ad views
    // found after the load cannot have come from the new scene.
    t.s.e->Scenes().RegisterBuilder("Other", [](Scene&) { return std::string(); });
    ASSERT_EQ(t.s.e->LoadScene("Other"), "");
    t.Frame();
    SceneObject* root = t.s.GetScene().FindByPath("AdCanvas");
    ASSERT_NE(root, nullptr);
    EXPECT_GE(root->GetComponent<Canvas>()->sortOrder, AdViews::SORT_ORDER);
    for (const char* path : {SKIP, CLOSE, BANNER_CLOSE, CARD_CLOSE}) {
        SceneObject* b = t.s.GetScene().FindByPath(path);
        ASSERT_NE(b, nullptr) << path;
        EXPECT_NE(b->GetComponent<Button>(), nullptr) << path;
    }
    // Nothing is on screen until an ad is shown.
    for (const char* name : {"AdVideo", "AdBannerStrip", "AdInterstitialCard", "AdSkipButton"})
        EXPECT_FALSE(t.Shown(name)) << name;
}

TEST(AdViewsTest, BannerAndCardLieInsideTheSafeAreaAndTheBannerClearsTheStickCorners) {
    struct Case {
        int width, height;
        ScreenInsets insets;
    };
    const Case cases[] = {
        {1280, 720, {}},
        {720, 1280, {}},
        {2400, 1080, {100.0f, 0.0f, 100.0f, 40.0f}},  // notch and home bar, landscape
        {1080, 2400, {0.0f, 90.0f, 0.0f, 60.0f}},     // the same in portrait
    };
    // Each case gets its own engine and network, so no ad or layout carries over from the previous
    // size.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        AdTestScene t;
        Screen::SetSize(c.width, c.height);
        Screen::SetSafeInsets(c.insets);
        auto banner = t.LoadTemplate(AdKind::BANNER);
        // Each LoadTemplate call first clears the recorder's list of ads, so the banner has to be
        // held in a local before the card is loaded.
        auto card = t.LoadTemplate(AdKind::INTERSTITIAL);
        ASSERT_TRUE(banner && card);
        t.ShowBanner(banner);
        t.ShowInterstitial(card);
        t.Frame(2);
        ASSERT_TRUE(t.Shown("AdBannerStrip") && t.Shown("AdInterstitialCard"));
        const float scale = CanvasScale(t);
        const ScreenRect safe = Screen::SafeArea();
        // A square screen would count as landscape.
        const bool portrait = c.height > c.width;

        const ScreenRect strip = RectAt(t, STRIP);
        // Width and height are checked as well as position, so a strip squeezed to fit a narrow
        // safe area fails.
        EXPECT_NEAR(strip.Width(), AdViews::BANNER_WIDTH * scale, EPS);
        EXPECT_NEAR(strip.Height(), AdViews::BANNER_HEIGHT * scale, EPS);
        EXPECT_TRUE(Inside(strip, safe));
        EXPECT_NEAR(strip.Center().x, safe.Center().x, EPS);
        if (portrait) {
            // Hangs from the top, below the game's top row.
            EXPECT_NEAR(strip.max.y, safe.max.y - AdViews::PORTRAIT_TOP_GAP * scale, EPS);
        } else {
            // y grows upwards, so min.y is the bottom edge: in landscape the strip rests on the
            // bottom of the safe area.
            EXPECT_NEAR(strip.min.y, safe.min.y, EPS);
            // The stick rings take 420 units at each bottom corner.
            EXPECT_GE(strip.min.x, safe.min.x + 420.0f * scale - EPS);
            // At a scale of 1 on the 1280 by 720 screen this leaves x from 420 to 860, so a strip
            // wider than 440 could not pass.
            EXPECT_LE(strip.max.x, safe.max.x - 420.0f * scale + EPS);
        }
        EXPECT_TRUE(Inside(RectAt(t, BANNER_CLOSE), strip));

        const ScreenRect cardRect = RectAt(t, CARD);
        EXPECT_NEAR(cardRect.Width(), AdViews::INTERSTITIAL_WIDTH * scale, EPS);
        EXPECT_NEAR(cardRect.Height(), AdViews::INTERSTITIAL_HEIGHT * scale, EPS);
        EXPECT_NEAR(cardRect.Center().x, safe.Center().x, EPS);
        // Centred on the safe area, not the screen: insets of 40 and 0 at the two ends of the
        // height move the centre by 20.
        EXPECT_NEAR(cardRect.Center().y, safe.Center().y, EPS);
        EXPECT_TRUE(Inside(RectAt(t, CARD_CLOSE), cardRect));
        // The card's close button is the top-most thing under its centre.
        const SceneObject* hit = t.s.ui.Raycast(RectAt(t, CARD_CLOSE).Center());
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->Name(), "InterstitialCloseButton");
    }
}

TEST(AdViewsTest, TheVideoCoversTheScreenTakesThePointersAndCountsDown) {
    LocalAdNetworkOptions o;
    o.videoSeconds = 3.0f;
    o.closeAfterSeconds = 30.0f;
    AdTestScene t(o);
    // A game button under the whole screen.
    SceneObject* hud = t.s.MakeCanvas("HUD");
    auto* probe = t.s.GetScene().CreateObject("Probe")->AddComponent<test::UiProbe>();
    SceneObject* under = t.s.MakeImage(hud, "Under", {0, 0}, {1280, 720});
    under->AddComponent<Button>()->onClick.AddListener([probe](const OpArg&) { probe->Count(); });
    // The centre of a 1280 by 720 screen, the size the button is made to fill.
    const glm::vec2 middle(640.0f, 360.0f);
    t.s.Tap(middle);
    // Proves that a tap here reaches the game's button; without it, an unchanged count under the
    // video would show nothing.
    ASSERT_EQ(probe->count, 1);

    auto ad = t.LoadVideo();
    ASSERT_TRUE(ad);
    ad->ShowRewardVideoAd();
    t.Frame();
    ASSERT_TRUE(t.Shown("AdVideo"));
    EXPECT_EQ(RectAt(t, "AdCanvas/AdVideo"), Screen::Full());
    EXPECT_EQ(TextAt(t, COUNTDOWN), "3 秒后获得奖励");
    t.s.Tap(middle);
    // The corner tap catches a blocker that covers only the middle or the card, since the game
    // button lies under the corner too.
    t.s.Tap({5.0f, 5.0f});
    EXPECT_EQ(probe->count, 1) << "a pointer went through the video to the game";

    // The block moves on real time.
    const glm::vec2 before =
        t.s.GetScene().FindByPath(BLOCK)->GetComponent<RectTransform>()->anchoredPosition;
    // Sixty frames are one second of real time, so about two of the three seconds remain and the
    // countdown reads 2.
    t.Frame(60);
    EXPECT_NE(t.s.GetScene().FindByPath(BLOCK)->GetComponent<RectTransform>()->anchoredPosition, before);
    EXPECT_EQ(TextAt(t, COUNTDOWN), "2 秒后获得奖励");
    EXPECT_TRUE(t.Shown("AdSkipButton"));
    EXPECT_FALSE(t.Shown("AdCloseButton"));
    EXPECT_TRUE(Inside(RectAt(t, SKIP), Screen::SafeArea()));

    // Waits for the reward itself rather than a fixed number of frames, which keeps the test
    // independent of how many frames the taps took.
    ASSERT_TRUE(t.RunUntil([&] { return t.net->RewardsVerified() == 1; }));
    // RunUntil returns as soon as the count reaches 1; one more frame lets the views follow before
    // they are checked.
    t.Frame();
    EXPECT_FALSE(t.Shown("AdSkipButton"));
    EXPECT_FALSE(t.Shown("AdVideoCountdown"));
    EXPECT_TRUE(t.Shown("AdCloseButton"));
    EXPECT_TRUE(t.Shown("AdRewardText"));
    EXPECT_EQ(TextAt(t, "AdCanvas/AdVideo/AdVideoSafeArea/AdRewardText"), "已获得奖励");
    // Press fails if the button is not on screen, and runs one more frame after the tap so that
    // the network can act on it.
    t.Press("AdCloseButton");
    EXPECT_FALSE(t.Shown("AdVideo"));
    t.s.Tap(middle);
    // Exactly 2: the two taps made during the video were swallowed, not held back and delivered on
    // closing.
    EXPECT_EQ(probe->count, 2);  // the game has its pointers back
}

TEST(AdViewsTest, TheBannerLineRotatesAtItsIntervalOfRealTime) {
    struct Case {
        int32_t intervalMs;
        int framesToFirstChange;  // -1: never
    };
    // At 60 frames a second, 1000 ms is 60 frames and 500 ms is 30. An interval of 0 turns
    // rotation off.
    for (const Case& c : {Case{1000, 60}, Case{500, 30}, Case{0, -1}}) {
        SCOPED_TRACE(c.intervalMs);
        AdTestScene t;
        auto ad = t.LoadTemplate(AdKind::BANNER);
        ASSERT_TRUE(ad);
        // Set before the banner is shown, so the first line already runs on this interval.
        ad->SetSlideIntervalTime(c.intervalMs);
        t.ShowBanner(ad);
        t.Frame();  // rendered: the first line
        const std::string first = TextAt(t, BANNER_TEXT);
        EXPECT_EQ(first, AdViews::BannerLine(0));
        if (c.framesToFirstChange < 0) {
            // Ten seconds, ten times the longest interval tested, without a change.
            t.Frame(600);
            EXPECT_EQ(TextAt(t, BANNER_TEXT), first);
            continue;
        }
        // Stops one frame short of the interval, so the next single frame pins the change to its
        // exact frame: for 1000 ms, 59 frames keep the first line and the 60th brings the second.
        t.Frame(c.framesToFirstChange - 1);
        EXPECT_EQ(TextAt(t, BANNER_TEXT), first);
        t.Frame();
        EXPECT_EQ(TextAt(t, BANNER_TEXT), AdViews::BannerLine(1));
        // The second change must come one full interval after the first, which shows that the
        // timer starts again correctly and does not drift.
        t.Frame(c.framesToFirstChange);
        EXPECT_EQ(TextAt(t, BANNER_TEXT), AdViews::BannerLine(2));
    }
}

}  // namespace
}  // namespace bt
