/*
 * Builds the screens of the ads, a banner, an interstitial and a video, as one canvas of scene
 * objects, then shows and hides them on request. The constructor makes the whole tree once and
 * keeps handles into it; later calls switch objects on or off and edit texts, positions and
 * colours. Control comes back the other way through a shared set of press flags: a button sets its
 * flag and TakePresses reads and clears them. The handles are checked before use, so calls do
 * nothing for objects that are gone. SyncToScreen fits the layout to the current screen and has to
 * run again when that changes.
 */
#include "host/ads/AdViews.h"

#include <array>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "host/Scene.h"
#include "host/input/Screen.h"
#include "host/ui/Button.h"
#include "host/ui/Canvas.h"
#include "host/ui/GraphicRaycaster.h"
#include "host/ui/Image.h"
#include "host/ui/RectTransform.h"
#include "host/ui/Text.h"

namespace bt::adsdk {

namespace {

// Made-up advertisements the banner and interstitial show.
constexpr std::array<std::string_view, AdViews::BANNER_LINE_COUNT> BANNER_LINES{
    "末日小镇：新人登录即送豪华礼包",
    "限时特惠：全场装备五折起",
    "新游上线：组队闯关赢金币",
    "每日签到：连续七天领神秘宝箱",
};

constexpr glm::vec4 BACKDROP_COLOR{0.03f, 0.04f, 0.07f, 1.0f};
// Alpha 0.6 leaves the game visible but darkened behind the interstitial, while BACKDROP_COLOR is
// opaque and hides it behind the video.
constexpr glm::vec4 DIM_COLOR{0.0f, 0.0f, 0.0f, 0.6f};
constexpr glm::vec4 CARD_COLOR{0.12f, 0.15f, 0.23f, 1.0f};
constexpr glm::vec4 PAPER_COLOR{0.98f, 0.97f, 0.93f, 1.0f};
constexpr glm::vec4 INK_COLOR{0.12f, 0.12f, 0.14f, 1.0f};
constexpr glm::vec4 WHITE{1.0f};
constexpr glm::vec4 TAG_COLOR{0.55f, 0.55f, 0.58f, 1.0f};
constexpr glm::vec4 BUTTON_COLOR{0.22f, 0.24f, 0.30f, 0.95f};
constexpr glm::vec4 ACCENT_COLOR{1.0f, 0.62f, 0.12f, 1.0f};
constexpr glm::vec4 CLOSE_COLOR{0.80f, 0.80f, 0.82f, 1.0f};

constexpr float VIDEO_CARD_WIDTH = 960.0f;
constexpr float VIDEO_CARD_HEIGHT = 540.0f;
constexpr float VIDEO_BLOCK_SIZE = 160.0f;
constexpr float VIDEO_BLOCK_TRAVEL = 320.0f;  // from the card's centre, each way
constexpr float MARGIN = 40.0f;

// Layout of a node in its parent: anchors as fractions of the parent's size, position and size in
// canvas units. The defaults give a centred 100 by 100 box.
struct Place {
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};
};

// Anchors on opposite corners with no extra size make the node fill its parent.
Place Stretch() {
    return Place{glm::vec2(0.0f), glm::vec2(1.0f), glm::vec2(0.5f), glm::vec2(0.0f), glm::vec2(0.0f)};
}
// With both anchors on one point, the size is the node's own and does not follow the parent's.
// Position runs from the anchor to the pivot, with y upward, so offsets from a top or right edge
// are negative.
Place At(glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
    return Place{anchor, anchor, pivot, position, size};
}

// The parent must not be null. Children are drawn in the order they are made, so the order of
// these calls decides what covers what.
SceneObject* MakeNode(Scene& scene, SceneObject* parent, const char* name, const Place& p) {
    SceneObject* obj = scene.CreateObject(name, &parent->GetTransform());
    auto* rt = obj->AddComponent<RectTransform>();
    rt->anchorMin = p.anchorMin;
    rt->anchorMax = p.anchorMax;
    rt->pivot = p.pivot;
    rt->anchoredPosition = p.position;
    rt->sizeDelta = p.size;
    return obj;
}

Image* AddImage(SceneObject* obj, glm::vec4 color, float cornerRadius = 0.0f) {
    auto* img = obj->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = cornerRadius;
    return img;
}

Text* AddText(SceneObject* obj, std::string_view text, float fontSize, TextAlign align, glm::vec4 color) {
    auto* t = obj->AddComponent<Text>();
    t->text = std::string(text);
    t->fontSize = fontSize;
    t->alignment = align;
    t->color = color;
    t->bestFit = true;
    return t;
}

SceneObject* MakeLabel(Scene& scene, SceneObject* parent, const char* name, const Place& p,
                       std::string_view text, float fontSize, TextAlign align, glm::vec4 color) {
    SceneObject* obj = MakeNode(scene, parent, name, p);
    AddText(obj, text, fontSize, align, color);
    return obj;
}

// A button: an image that takes the pointer, a label over it, and a press
// that only sets a flag for the network to read in its next delivery.
SceneObject* MakeButton(Scene& scene, SceneObject* parent, const char* name, const Place& p,
                        std::string_view label, float fontSize, glm::vec4 color, glm::vec4 labelColor,
                        const std::shared_ptr<AdViews::Presses>& presses, bool AdViews::Presses::*flag) {
    SceneObject* obj = MakeNode(scene, parent, name, p);
    AddImage(obj, color, 8.0f);
    auto* button = obj->AddComponent<Button>();
    // The listener holds the flags weakly: a click that arrives after the AdViews is gone finds
    // nothing to lock and does nothing. The member pointer lets one function serve all the
    // buttons, each with its own flag.
    std::weak_ptr<AdViews::Presses> weak = presses;
    button->onClick.AddListener([weak, flag](const OpArg&) {
        // The flag stays set until TakePresses, so several clicks between two reads count as one.
        if (auto pr = weak.lock()) (*pr).*flag = true;
    });
    MakeLabel(scene, obj, "Label", Stretch(), label, fontSize, TextAlign::CENTER, labelColor);
    return obj;
}

// Sets a stretched frame to the screen's safe area, as offsets from the full
// screen in canvas units.
void FitToSafeArea(RectTransform& rt, float scale) {
    // Written as a negation so that NaN is refused along with zero and negative scales; the
    // offsets below divide by it.
    if (!(scale > 0.0f)) return;
    const ScreenRect full = Screen::Full();
    const ScreenRect safe = Screen::SafeArea();
    const float left = (safe.min.x - full.min.x) / scale;
    const float right = (full.max.x - safe.max.x) / scale;
    const float bottom = (safe.min.y - full.min.y) / scale;
    const float top = (full.max.y - safe.max.y) / scale;
    rt.anchorMin = glm::vec2(0.0f);
    rt.anchorMax = glm::vec2(1.0f);
    rt.pivot = glm::vec2(0.5f);
    // The size shrinks by both insets and the centre shifts by half their difference. Insets of 80
    // pixels left and 40 bottom at scale 2 are 40 and 20 units: size offset (-40, -20), position
    // (20, 10), which moves the left and bottom edges and leaves the other two in place.
    rt.sizeDelta = glm::vec2(-(left + right), -(bottom + top));
    rt.anchoredPosition = glm::vec2((left - right) * 0.5f, (bottom - top) * 0.5f);
}

}  // namespace

std::string_view AdViews::BannerLine(int line) {
    const int n = static_cast<int>(BANNER_LINES.size());
    return BANNER_LINES[static_cast<size_t>(((line % n) + n) % n)];
}

AdViews::AdViews(Scene& scene) : m_presses(std::make_shared<Presses>()) {
    SceneObject* root = scene.CreateObject("AdCanvas");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->referenceResolution = glm::vec2(REFERENCE_WIDTH, REFERENCE_HEIGHT);
    canvas->scaleMode = CanvasScaleMode::EXPAND;
    canvas->followOrientation = true;
    // The backdrops cover the whole screen; what must stay clear of notches
    // sits in frames fitted to the safe area (SyncToScreen).
    canvas->useSafeArea = false;
    canvas->sortOrder = SORT_ORDER;
    root->AddComponent<GraphicRaycaster>();
    scene.MarkPersistent(root);
    m_root = root;
    m_canvas = canvas;

    // Drawn in child order: the banner lowest, the video on top.
    SceneObject* banner = MakeNode(scene, root, "AdBanner", Stretch());
    // Neither the banner's root nor this frame gets an image, unlike the other two views, so the
    // game around the strip still receives its pointers.
    SceneObject* bannerSafe = MakeNode(scene, banner, "AdBannerSafeArea", Stretch());
    // Only the size given here lasts; SyncToScreen sets the strip's anchors, pivot and position.
    SceneObject* strip =
        MakeNode(scene, bannerSafe, "AdBannerStrip",
                 At({0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {BANNER_WIDTH, BANNER_HEIGHT}));
    AddImage(strip, PAPER_COLOR, 6.0f);
    SceneObject* tag =
        MakeNode(scene, strip, "AdBannerTag", At({0.0f, 0.5f}, {0.0f, 0.5f}, {12.0f, 0.0f}, {72.0f, 36.0f}));
    AddImage(tag, TAG_COLOR, 4.0f);
    MakeLabel(scene, tag, "Label", Stretch(), "广告", 24.0f, TextAlign::CENTER, WHITE);
    SceneObject* bannerText =
        MakeLabel(scene, strip, "AdBannerText", At({0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {660.0f, 70.0f}),
                  BANNER_LINES[0], 34.0f, TextAlign::CENTER, INK_COLOR);
    MakeButton(scene, strip, "BannerCloseButton",
               At({1.0f, 0.5f}, {1.0f, 0.5f}, {-10.0f, 0.0f}, {70.0f, 70.0f}), "×", 44.0f, CLOSE_COLOR,
               INK_COLOR, m_presses, &Presses::bannerClose);
    m_banner = banner;
    m_bannerSafe = bannerSafe->GetComponent<RectTransform>();
    m_bannerStrip = strip->GetComponent<RectTransform>();
    m_bannerText = bannerText->GetComponent<Text>();
    // The longest line has 15 characters of 3 bytes each in UTF-8, 45 bytes, which fits this
    // reserve.
    m_bannerText->text.reserve(96);  // the lines rotate without allocating

    SceneObject* inter = MakeNode(scene, root, "AdInterstitial", Stretch());
    AddImage(inter, DIM_COLOR);  // takes the pointers meant for the game below
    SceneObject* interSafe = MakeNode(scene, inter, "AdInterstitialSafeArea", Stretch());
    SceneObject* card =
        MakeNode(scene, interSafe, "AdInterstitialCard",
                 At({0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {INTERSTITIAL_WIDTH, INTERSTITIAL_HEIGHT}));
    AddImage(card, PAPER_COLOR, 12.0f);
    SceneObject* interTag = MakeNode(scene, card, "AdInterstitialTag",
                                     At({0.0f, 1.0f}, {0.0f, 1.0f}, {12.0f, -12.0f}, {72.0f, 36.0f}));
    AddImage(interTag, TAG_COLOR, 4.0f);
    MakeLabel(scene, interTag, "Label", Stretch(), "广告", 24.0f, TextAlign::CENTER, WHITE);
    SceneObject* art = MakeNode(scene, card, "AdInterstitialArt",
                                At({0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 30.0f}, {400.0f, 120.0f}));
    AddImage(art, ACCENT_COLOR, 10.0f);
    MakeLabel(scene, art, "Label", Stretch(), "新游上线", 52.0f, TextAlign::CENTER, WHITE);
    MakeLabel(scene, card, "AdInterstitialText",
              At({0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 36.0f}, {440.0f, 60.0f}), "组队闯关赢金币，立即下载体验",
              28.0f, TextAlign::CENTER, INK_COLOR);
    MakeButton(scene, card, "InterstitialCloseButton",
               At({1.0f, 1.0f}, {1.0f, 1.0f}, {-8.0f, -8.0f}, {56.0f, 56.0f}), "×", 40.0f, CLOSE_COLOR,
               INK_COLOR, m_presses, &Presses::interstitialClose);
    m_interstitial = inter;
    m_interstitialSafe = interSafe->GetComponent<RectTransform>();

    SceneObject* video = MakeNode(scene, root, "AdVideo", Stretch());
    AddImage(video, BACKDROP_COLOR);  // opaque, and takes every pointer
    SceneObject* videoSafe = MakeNode(scene, video, "AdVideoSafeArea", Stretch());
    SceneObject* vcard =
        MakeNode(scene, videoSafe, "AdVideoCard",
                 At({0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {VIDEO_CARD_WIDTH, VIDEO_CARD_HEIGHT}));
    AddImage(vcard, CARD_COLOR, 16.0f);
    SceneObject* block =
        MakeNode(scene, vcard, "AdVideoBlock",
                 At({0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -40.0f}, {VIDEO_BLOCK_SIZE, VIDEO_BLOCK_SIZE}));
    auto* blockImage = AddImage(block, ACCENT_COLOR, 20.0f);
    // The backdrop and the card behind already take the pointers, so the moving block does not
    // have to.
    blockImage->raycastTarget = false;
    MakeLabel(scene, vcard, "AdVideoTitle", At({0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -30.0f}, {800.0f, 90.0f}),
              "广告", 64.0f, TextAlign::CENTER, WHITE);
    MakeLabel(scene, vcard, "AdVideoTagline", At({0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 36.0f}, {860.0f, 60.0f}),
              "末日小镇 · 看完视频即可领取奖励", 34.0f, TextAlign::CENTER, CLOSE_COLOR);
    // Starts empty; SetVideoSecondsLeft writes the text when a video opens.
    SceneObject* countdown = MakeLabel(scene, videoSafe, "AdVideoCountdown",
                                       At({1.0f, 1.0f}, {1.0f, 1.0f}, {-MARGIN, -MARGIN}, {520.0f, 64.0f}),
                                       "", 40.0f, TextAlign::RIGHT, WHITE);
    m_countdown = countdown->GetComponent<Text>();
    m_countdown->text.reserve(64);  // rewritten once a second without allocating
    // The skip and close buttons share this place, which works because OpenVideo and
    // ShowVideoRewarded leave just one of them active. It lies below the countdown: 40 margin, 64
    // countdown height and 24 gap put its top 128 units down.
    const Place topRightButton =
        At({1.0f, 1.0f}, {1.0f, 1.0f}, {-MARGIN, -MARGIN - 64.0f - 24.0f}, {200.0f, 80.0f});
    m_skipButton = MakeButton(scene, videoSafe, "AdSkipButton", topRightButton, "跳过", 40.0f, BUTTON_COLOR,
                              WHITE, m_presses, &Presses::skip);
    m_closeButton = MakeButton(scene, videoSafe, "AdCloseButton", topRightButton, "关闭", 40.0f, BUTTON_COLOR,
                               WHITE, m_presses, &Presses::close);
    // Anchored at the centre and hung by its top edge at -270 - 30 = -300, which is 30 units under
    // the card's lower edge.
    m_rewardText =
        MakeLabel(scene, videoSafe, "AdRewardText",
                  At({0.5f, 0.5f}, {0.5f, 1.0f}, {0.0f, -VIDEO_CARD_HEIGHT * 0.5f - 30.0f}, {800.0f, 80.0f}),
                  "已获得奖励", 52.0f, TextAlign::CENTER, ACCENT_COLOR);
    m_video = video;
    m_videoSafe = videoSafe->GetComponent<RectTransform>();
    m_videoBlock = block->GetComponent<RectTransform>();
    m_videoBlockImage = blockImage;

    // Has to come after the handles above are set, since it reaches the frames and the strip
    // through them.
    SyncToScreen();
    // Objects are built active; the three views stay hidden until their Open call.
    banner->SetActive(false);
    inter->SetActive(false);
    video->SetActive(false);
}

AdViews::~AdViews() {
    // If the canvas has already been destroyed, the handle yields null and nothing is left to do.
    if (SceneObject* root = m_root.Get()) root->GetScene().DestroyImmediate(root);
}

// Works out the layout afresh from the screen and the canvas scale, so repeated calls do not add
// up.
void AdViews::SyncToScreen() {
    const Canvas* canvas = m_canvas.Get();
    if (canvas == nullptr) return;
    const float scale = canvas->ScaleFactor();
    for (const Handle<RectTransform>& h : {m_videoSafe, m_bannerSafe, m_interstitialSafe}) {
        if (RectTransform* rt = h.Get()) FitToSafeArea(*rt, scale);
    }
    if (RectTransform* strip = m_bannerStrip.Get()) {
        // Landscape: between the sticks at the bottom; portrait: the sticks
        // take the bottom's whole width, so the strip hangs from the top,
        // below the top row of the game's bars and counters.
        const bool portrait = Screen::Height() > Screen::Width();
        // Used for both anchor and pivot: 0 sets the strip's lower edge on the bottom of the safe
        // frame, 1 its upper edge on the top, from where the gap moves it down. A square screen
        // counts as landscape.
        const float y = portrait ? 1.0f : 0.0f;
        strip->anchorMin = strip->anchorMax = glm::vec2(0.5f, y);
        strip->pivot = glm::vec2(0.5f, y);
        strip->anchoredPosition = glm::vec2(0.0f, portrait ? -PORTRAIT_TOP_GAP : 0.0f);
    }
}

AdViews::Presses AdViews::TakePresses() {
    // Copies the flags, then clears them in place, so a press is reported once. The object itself
    // must stay the same one, because the button listeners hold weak pointers to it.
    Presses p = *m_presses;
    *m_presses = Presses{};
    return p;
}

// Puts back everything ShowVideoRewarded changes, so the same objects serve one video after
// another.
void AdViews::OpenVideo(int secondsLeft) {
    if (SceneObject* v = m_video.Get()) v->SetActive(true);
    if (SceneObject* b = m_skipButton.Get()) b->SetActive(true);
    if (SceneObject* b = m_closeButton.Get()) b->SetActive(false);
    if (SceneObject* t = m_rewardText.Get()) t->SetActive(false);
    if (Text* c = m_countdown.Get()) c->Owner()->SetActive(true);
    // No countdown value equals -1, so the call below writes the text even if the new video starts
    // at the number the last one stopped on.
    m_secondsShown = -1;
    SetVideoSecondsLeft(secondsLeft);
}

void AdViews::SetVideoSecondsLeft(int secondsLeft) {
    // Makes frequent calls cheap: the text is rewritten only when the number changes.
    if (secondsLeft == m_secondsShown) return;
    m_secondsShown = secondsLeft;
    Text* c = m_countdown.Get();
    if (c == nullptr) return;
    std::array<char, 64> buf{};
    const auto r = fmt::format_to_n(buf.data(), buf.size(), "{} 秒后获得奖励", secondsLeft);
    // format_to_n adds no terminator and returns the untruncated length, hence the explicit length
    // and the min. An int takes at most 11 characters and the rest 19 bytes, so 30 of the 64 bytes
    // are enough.
    c->text.assign(buf.data(), std::min(r.size, buf.size()));
}

// Swaps skip and countdown for close and the reward text. The video view stays open until
// CloseVideo.
void AdViews::ShowVideoRewarded() {
    if (SceneObject* b = m_skipButton.Get()) b->SetActive(false);
    if (Text* c = m_countdown.Get()) c->Owner()->SetActive(false);
    if (SceneObject* b = m_closeButton.Get()) b->SetActive(true);
    if (SceneObject* t = m_rewardText.Get()) t->SetActive(true);
}

void AdViews::CloseVideo() {
    if (SceneObject* v = m_video.Get()) v->SetActive(false);
}

// The look depends on the given time alone, with no state between calls, so the frame rate does
// not change the speed. Wrapping the time at an hour keeps the float precise enough for smooth
// motion, at the cost of one jump at the wrap.
void AdViews::AnimateVideo(double realSeconds) {
    RectTransform* block = m_videoBlock.Get();
    Image* image = m_videoBlockImage.Get();
    if (block == nullptr || image == nullptr) return;
    // The block slides across the card and pulses while its colour turns.
    const float t = static_cast<float>(std::fmod(realSeconds, 3600.0));
    // Ranges from 0.82 to 1.18, so the block's side goes from about 131 to 189 units.
    const float pulse = 1.0f + 0.18f * std::sin(t * 6.0f);
    // At the far end the block reaches at most 320 + 94.4 = 414.4 units from the centre, inside
    // the card's half width of 480. The height -40 repeats the one set in the constructor.
    block->anchoredPosition = glm::vec2(VIDEO_BLOCK_TRAVEL * std::sin(t * 1.7f), -40.0f);
    block->sizeDelta = glm::vec2(VIDEO_BLOCK_SIZE * pulse);
    const float phase = t * 0.9f;
    // The phase offsets are one and two thirds of a full turn, so red, green and blue peak one
    // after another. Each channel stays between 0.2 and 1.
    image->color = glm::vec4(0.6f + 0.4f * std::sin(phase), 0.6f + 0.4f * std::sin(phase + 2.094f),
                             0.6f + 0.4f * std::sin(phase + 4.189f), 1.0f);
}

void AdViews::OpenBanner(int line) {
    if (SceneObject* b = m_banner.Get()) b->SetActive(true);
    SetBannerLine(line);
}

void AdViews::SetBannerLine(int line) {
    if (Text* t = m_bannerText.Get()) {
        const std::string_view s = BannerLine(line);
        // Copies into the text's existing buffer, which the constructor made large enough for
        // these lines.
        t->text.assign(s.data(), s.size());
    }
}

// Only hides the view; its objects are kept for the next OpenBanner, which sets the line again.
void AdViews::CloseBanner() {
    if (SceneObject* b = m_banner.Get()) b->SetActive(false);
}

void AdViews::OpenInterstitial() {
    if (SceneObject* v = m_interstitial.Get()) v->SetActive(true);
}

void AdViews::CloseInterstitial() {
    if (SceneObject* v = m_interstitial.Get()) v->SetActive(false);
}

}  // namespace bt::adsdk
