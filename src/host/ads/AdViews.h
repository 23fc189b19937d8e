#pragma once
// The ad network's own views: one persistent canvas above every other, with
// the rewarded-video player, the banner strip and the interstitial card.
// Built in code from the host UI widgets (not from game data), so they exist
// in headless runs and host tests too; buttons are found by their object
// names ("AdSkipButton", "AdCloseButton", "BannerCloseButton",
// "InterstitialCloseButton").
//
// Layout, in canvas units at the 1920x1080 reference (EXPAND, turned on its
// side for portrait screens, as the HUD does):
//   video:        full-screen opaque backdrop that takes every pointer;
//                 inside the safe area a 960x540 card with a moving block,
//                 the title "广告", the countdown top-right, "跳过" below it,
//                 and after the reward "已获得奖励" with "关闭".
//   banner:       a 900x90 strip (the 450x45 template at twice its size),
//                 centred at the bottom of the safe area in landscape, at its
//                 top in portrait; the stick rings keep 420 units at each
//                 bottom corner, so the strip (at most 1080 wide) clears them.
//   interstitial: a 480x320 card (240x160 at twice its size) in the centre
//                 over a dim full-screen backdrop, with a × close button.
// The views only show what the network tells them; presses are collected
// and handed to the network once per frame (TakePresses).

#include <cstdint>
#include <memory>
#include <string_view>

#include "host/Handle.h"
#include "host/SceneObject.h"

namespace bt {
class Scene;
class Canvas;
class RectTransform;
class Image;
class Text;
}  // namespace bt

namespace bt::adsdk {

class AdViews {
public:
    static constexpr int32_t SORT_ORDER = 30000;
    static constexpr float REFERENCE_WIDTH = 1920.0f;
    static constexpr float REFERENCE_HEIGHT = 1080.0f;
    static constexpr float BANNER_WIDTH = 900.0f;
    static constexpr float BANNER_HEIGHT = 90.0f;
    // In portrait the strip starts this far below the top of the safe area,
    // under the game's top row of bars and counters (about 130 pixels of a
    // 720-pixel-wide screen).
    static constexpr float PORTRAIT_TOP_GAP = 200.0f;
    static constexpr float INTERSTITIAL_WIDTH = 480.0f;
    static constexpr float INTERSTITIAL_HEIGHT = 320.0f;
    static constexpr int BANNER_LINE_COUNT = 4;

    struct Presses {
        bool skip = false;
        bool close = false;
        bool bannerClose = false;
        bool interstitialClose = false;
    };

    explicit AdViews(Scene& scene);
    ~AdViews();
    AdViews(const AdViews&) = delete;
    AdViews& operator=(const AdViews&) = delete;

    // Fits the safe-area frames to the screen's safe area and places the
    // banner for the screen's orientation; once per frame.
    void SyncToScreen();
    // Presses since the last call.
    Presses TakePresses();

    void OpenVideo(int secondsLeft);
    void SetVideoSecondsLeft(int secondsLeft);
    void ShowVideoRewarded();
    void CloseVideo();
    // Moves the card's block; realSeconds is the network's real clock.
    void AnimateVideo(double realSeconds);

    void OpenBanner(int line);
    void SetBannerLine(int line);
    void CloseBanner();

    void OpenInterstitial();
    void CloseInterstitial();

    // The root object of the views (the canvas).
    SceneObject* Root() const { return m_root.Get(); }
    static std::string_view BannerLine(int line);

private:
    Handle<SceneObject> m_root;
    Handle<Canvas> m_canvas;
    Handle<SceneObject> m_video, m_banner, m_interstitial;
    Handle<RectTransform> m_videoSafe, m_bannerSafe, m_interstitialSafe;
    Handle<RectTransform> m_bannerStrip;
    Handle<RectTransform> m_videoBlock;
    Handle<Image> m_videoBlockImage;
    Handle<Text> m_countdown;
    Handle<Text> m_bannerText;
    Handle<SceneObject> m_skipButton, m_closeButton, m_rewardText;
    std::shared_ptr<Presses> m_presses;
    int m_secondsShown = -1;
};

}  // namespace bt::adsdk
