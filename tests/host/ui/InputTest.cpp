// The input state, the device mapping and the SDL translation.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "host/input/Input.h"
#include "host/input/InputMapper.h"
#include "host/input/Screen.h"
#include "host/input/SdlInput.h"

namespace bt {
namespace {

TEST(InputTest, EachFingerIsItsOwnPointerAndLiftingOneKeepsTheOthers) {
    Input in;
    in.InjectTouch(100, PointerPhase::BEGAN, {10, 10});
    in.InjectTouch(200, PointerPhase::BEGAN, {500, 10});
    // Injected events wait in a queue until BeginFrame applies them; before that, neither the
    // events nor the pointers show them.
    in.BeginFrame();
    ASSERT_EQ(in.PointerEvents().size(), 2u);
    // Pointer ids are the input's own and not the finger ids passed in, so the test takes them
    // from the events.
    const int32_t a = in.PointerEvents()[0].pointerId;
    const int32_t b = in.PointerEvents()[1].pointerId;
    EXPECT_NE(a, b);
    EXPECT_NE(a, Input::MOUSE_POINTER_ID);
    EXPECT_EQ(in.LastDevice(), InputDevice::TOUCH);

    in.InjectTouch(100, PointerPhase::MOVED, {30, 40});
    // The finger lifts at a place other than its last one, so the input reports a move to {505,
    // 10} before the end.
    in.InjectTouch(200, PointerPhase::ENDED, {505, 10});
    in.BeginFrame();
    ASSERT_EQ(in.PointerEvents().size(), 3u);  // a moves; b's last move, then its end
    EXPECT_EQ(in.PointerEvents()[0].pointerId, a);
    // From {10, 10} to {30, 40}.
    EXPECT_EQ(in.PointerEvents()[0].delta, glm::vec2(20, 30));
    EXPECT_EQ(in.PointerEvents()[1].phase, PointerPhase::MOVED);
    EXPECT_EQ(in.PointerEvents()[2].pointerId, b);
    EXPECT_EQ(in.PointerEvents()[2].phase, PointerPhase::ENDED);
    ASSERT_EQ(in.Pointers().size(), 1u);
    EXPECT_EQ(in.Pointers()[0].id, a);
    // The press position stays where the finger first touched, although the pointer has moved.
    EXPECT_EQ(in.Pointers()[0].pressPosition, glm::vec2(10, 10));

    in.BeginFrame();  // nothing new: events are per frame, pointers stay
    EXPECT_TRUE(in.PointerEvents().empty());
    EXPECT_NE(in.FindPointer(a), nullptr);
    // Moves and ends of unknown fingers are ignored; a new touch gets a new id.
    in.InjectTouch(999, PointerPhase::ENDED, {0, 0});
    in.InjectTouch(200, PointerPhase::BEGAN, {1, 1});
    in.BeginFrame();
    // Only the new touch gives an event; the end of the unknown finger 999 leaves none.
    ASSERT_EQ(in.PointerEvents().size(), 1u);
    EXPECT_NE(in.PointerEvents()[0].pointerId, b);
}

TEST(InputTest, TheMouseIsPointerZeroWhileItsLeftButtonIsHeld) {
    Input in;
    // A move with no button held changes the mouse position but makes no pointer event.
    in.InjectMouseMove({5, 5});
    in.BeginFrame();
    EXPECT_TRUE(in.PointerEvents().empty());
    EXPECT_EQ(in.MousePosition(), glm::vec2(5, 5));
    in.InjectMouseButton(MouseButton::RIGHT, true, {5, 5});
    in.BeginFrame();
    EXPECT_TRUE(in.PointerEvents().empty());
    EXPECT_TRUE(in.MousePressed(MouseButton::RIGHT));
    // Down and up within one frame: both arrive, in order.
    in.InjectMouseButton(MouseButton::LEFT, true, {7, 8});
    in.InjectMouseButton(MouseButton::LEFT, false, {7, 8});
    in.BeginFrame();
    ASSERT_EQ(in.PointerEvents().size(), 2u);
    EXPECT_EQ(in.PointerEvents()[0].pointerId, Input::MOUSE_POINTER_ID);
    EXPECT_TRUE(in.PointerEvents()[0].isMouse);
    EXPECT_EQ(in.PointerEvents()[0].phase, PointerPhase::BEGAN);
    EXPECT_EQ(in.PointerEvents()[1].phase, PointerPhase::ENDED);
    // Pressed and released are edges collected over the frame, so both can be true while the
    // button is no longer held.
    EXPECT_TRUE(in.MousePressed(MouseButton::LEFT));
    EXPECT_TRUE(in.MouseReleased(MouseButton::LEFT));
    EXPECT_FALSE(in.MouseHeld(MouseButton::LEFT));
    EXPECT_FALSE(in.MousePressed(MouseButton::RIGHT));  // edges last one frame
    EXPECT_TRUE(in.MouseHeld(MouseButton::RIGHT));
}

TEST(InputTest, KeysGamepadsAndReleasingEverything) {
    Input in;
    in.InjectKey(Key::ESCAPE, true);
    in.InjectKey(Key::ESCAPE, false);
    in.InjectKey(Key::W, true);
    in.InjectGamepadAdded(42);
    in.InjectGamepadButton(42, GamepadButton::START, true);
    // Out of range on purpose: values are limited to 1 above and, for the stick below, to -1.
    in.InjectGamepadAxis(42, GamepadAxis::TRIGGER_RIGHT, 2.0f);
    in.InjectGamepadAxis(42, GamepadAxis::LEFT_Y, -3.0f);
    in.InjectGamepadButton(77, GamepadButton::A, true);  // not connected: ignored
    in.InjectTouch(1, PointerPhase::BEGAN, {0, 0});
    in.BeginFrame();
    EXPECT_TRUE(in.KeyPressed(Key::ESCAPE));
    EXPECT_TRUE(in.KeyReleased(Key::ESCAPE));
    EXPECT_FALSE(in.KeyHeld(Key::ESCAPE));
    EXPECT_TRUE(in.KeyHeld(Key::W));
    const GamepadState& g = in.Gamepad(0);
    EXPECT_TRUE(g.connected);
    EXPECT_TRUE(g.Pressed(GamepadButton::START));
    EXPECT_EQ(g.Axis(GamepadAxis::TRIGGER_RIGHT), 1.0f);
    EXPECT_EQ(g.LeftStick(), glm::vec2(0, -1));
    EXPECT_FALSE(in.AnyGamepadPressed(GamepadButton::A));

    // Ends what is held as if it had been let go: keys get their released edge, pad buttons and
    // axes return to rest, and the touch ends as CANCELED rather than ENDED.
    in.InjectReleaseAll();
    in.BeginFrame();
    EXPECT_FALSE(in.KeyHeld(Key::W));
    EXPECT_TRUE(in.KeyReleased(Key::W));
    EXPECT_TRUE(in.Pointers().empty());
    ASSERT_EQ(in.PointerEvents().size(), 1u);
    EXPECT_EQ(in.PointerEvents()[0].phase, PointerPhase::CANCELED);
    EXPECT_FALSE(in.Gamepad(0).Held(GamepadButton::START));
    EXPECT_EQ(in.Gamepad(0).Axis(GamepadAxis::TRIGGER_RIGHT), 0.0f);

    in.InjectGamepadRemoved(42);
    in.BeginFrame();
    EXPECT_FALSE(in.Gamepad(0).connected);
}

TEST(InputTest, TheQueueBetweenFramesIsBounded) {
    Input in;
    // The x values run from 1 to the limit plus 10.
    for (size_t i = 0; i < Input::MAX_QUEUED_EVENTS + 10; ++i) in.InjectMouseMove({1.0f + i, 1});
    in.BeginFrame();
    EXPECT_EQ(in.DroppedEvents(), 10u);
    // When the queue is full, new events are dropped and the old ones kept, so the last x applied
    // equals the limit.
    EXPECT_EQ(in.MousePosition().x, static_cast<float>(Input::MAX_QUEUED_EVENTS));
    // Too many fingers: the extra ones are ignored, not crashed on.
    for (int64_t f = 0; f < 40; ++f) in.InjectTouch(f, PointerPhase::BEGAN, {0, 0});
    in.BeginFrame();
    EXPECT_EQ(in.Pointers().size(), Input::MAX_POINTERS);
}

// ---- mapping ----------------------------------------------------------------

class InputMapperTest : public ::testing::Test {
protected:
    // Begins the input's frame first, as the mapper reads the state that BeginFrame builds.
    // `captured` tells the mapper that the press belongs to a widget.
    const DeviceControls& Update(bool captured = false) {
        in.BeginFrame();
        return mapper.Update(in, captured);
    }
    Input in;
    InputMapper mapper;
};

TEST_F(InputMapperTest, KeysMoveAtFullDeflection) {
    // A diagonal has length 1 like a straight move, so each part is the square root of a half,
    // about 0.707.
    const float d = std::sqrt(0.5f);
    struct Case {
        std::vector<Key> keys;
        glm::vec2 move;
    };
    const std::vector<Case> cases = {
        {{}, {0, 0}},
        {{Key::W}, {0, 1}},
        {{Key::DOWN}, {0, -1}},
        {{Key::A}, {-1, 0}},
        {{Key::RIGHT}, {1, 0}},
        {{Key::W, Key::D}, {d, d}},
        {{Key::S, Key::LEFT}, {-d, -d}},
        {{Key::A, Key::D}, {0, 0}},           // opposite keys cancel
        {{Key::W, Key::UP, Key::D}, {d, d}},  // the same direction twice counts once
    };
    for (const Case& c : cases) {
        for (Key k : c.keys) in.InjectKey(k, true);
        const glm::vec2 m = Update().move;
        EXPECT_NEAR(m.x, c.move.x, 1e-6f) << c.keys.size();
        EXPECT_NEAR(m.y, c.move.y, 1e-6f) << c.keys.size();
        // Lets go of this case's keys and runs a frame so that the release is applied; otherwise
        // they would add to the next case's.
        in.InjectReleaseAll();
        Update();
    }
}

TEST_F(InputMapperTest, TheMouseAimsFromThePlayerAndItsLeftButtonFires) {
    std::optional<glm::vec2> player;
    // The provider reads `player` by reference, so the test moves the player, or makes its place
    // unknown, just by assigning to it.
    mapper.SetPlayerScreenPositionProvider([&] { return player; });
    // Where the pointer rested when the window opened: no one moved it, so it
    // does not aim (a resting mouse must not steal the aim from the sticks).
    in.InjectMouseMove({800, 400});
    player = glm::vec2(600, 400);
    EXPECT_EQ(Update().aim, glm::vec2(0, 0));
    EXPECT_NE(in.LastDevice(), InputDevice::KEYBOARD_MOUSE);
    player.reset();
    in.InjectMouseMove({700, 400});
    EXPECT_EQ(Update().aim, glm::vec2(0, 0));  // the player's place is unknown
    player = glm::vec2(600, 400);
    // From {600, 400} to {700, 400} is {100, 0}, reduced to unit length.
    EXPECT_EQ(Update().aim, glm::vec2(1, 0));
    in.InjectMouseMove({600, 200});
    EXPECT_EQ(Update().aim, glm::vec2(0, -1));
    // Only about 1.4 pixels from the player, too close to give a direction.
    in.InjectMouseMove({601, 401});  // on the player: at rest
    EXPECT_EQ(Update().aim, glm::vec2(0, 0));
    in.InjectMouseMove({600, 200});
    in.InjectMouseInWindow(false);
    EXPECT_EQ(Update().aim, glm::vec2(0, 0));

    in.InjectMouseButton(MouseButton::LEFT, true, {600, 200});
    EXPECT_TRUE(Update().fire);
    // The button is still held, but a captured press must not fire.
    EXPECT_FALSE(Update(true).fire);  // the press went to a widget
    in.InjectMouseButton(MouseButton::LEFT, false, {600, 200});
    EXPECT_FALSE(Update().fire);

    // A finger touching makes touch the device in use: the mouse stops aiming.
    in.InjectMouseMove({900, 400});
    // The mouse aims again although no event said it came back into the window.
    EXPECT_NE(Update().aim, glm::vec2(0, 0));
    in.InjectTouch(1, PointerPhase::BEGAN, {10, 10});
    EXPECT_EQ(Update().aim, glm::vec2(0, 0));
}

TEST_F(InputMapperTest, ControllerSticksTriggerAndButtons) {
    int pauses = 0, backs = 0;
    mapper.SetPauseCallback([&] { ++pauses; });
    mapper.SetBackCallback([&] { ++backs; });
    in.InjectGamepadAdded(1);
    struct Case {
        glm::vec2 stick;
        float length;  // after the 0.2 dead zone
    };
    // The dead zone works on the stick's length, and the rest is stretched to 0 to 1: 0.6 gives
    // (0.6 - 0.2) / 0.8 = 0.5. {0.1, 0.1} has length 0.14 and counts as rest, as does exactly 0.2.
    const Case cases[] = {{{0.1f, 0.1f}, 0.0f},
                          {{0.2f, 0.0f}, 0.0f},
                          {{0.6f, 0.0f}, 0.5f},
                          {{0.0f, -1.0f}, 1.0f},
                          {{0.8f, 0.6f}, 1.0f}};
    for (const Case& c : cases) {
        in.InjectGamepadAxis(1, GamepadAxis::LEFT_X, c.stick.x);
        in.InjectGamepadAxis(1, GamepadAxis::LEFT_Y, c.stick.y);
        // Mirrored, so that mixing up the two sticks would show in the direction check.
        in.InjectGamepadAxis(1, GamepadAxis::RIGHT_X, -c.stick.x);
        in.InjectGamepadAxis(1, GamepadAxis::RIGHT_Y, c.stick.y);
        const DeviceControls& d = Update();
        EXPECT_NEAR(glm::length(d.move), c.length, 1e-5f);
        EXPECT_NEAR(glm::length(d.aim), c.length, 1e-5f);
        // A stick at rest has no direction, and dividing by its zero length would give NaN.
        if (c.length > 0.0f) {
            EXPECT_NEAR(d.move.x / c.length, c.stick.x / glm::length(c.stick), 1e-5f);
            EXPECT_NEAR(d.aim.x / c.length, -c.stick.x / glm::length(c.stick), 1e-5f);
        }
    }
    in.InjectGamepadAxis(1, GamepadAxis::TRIGGER_RIGHT, 0.4f);
    EXPECT_FALSE(Update().fire);
    // The trigger counts as fire from a point above 0.4 and no higher than 0.5.
    in.InjectGamepadAxis(1, GamepadAxis::TRIGGER_RIGHT, 0.5f);
    EXPECT_TRUE(Update().fire);
    // Keys win over the controller's stick.
    in.InjectKey(Key::A, true);
    // The left stick still holds the last case's {0.8, 0.6}, so the key has something to win over.
    EXPECT_EQ(Update().move, glm::vec2(-1, 0));

    in.InjectGamepadButton(1, GamepadButton::START, true);
    EXPECT_TRUE(Update().pauseRequested);
    EXPECT_FALSE(Update().pauseRequested);  // once per press
    in.InjectKey(Key::ESCAPE, true);
    // Gives Escape a frame of its own, so its press is over before the buttons below are applied.
    Update();
    in.InjectGamepadButton(1, GamepadButton::B, true);
    in.InjectGamepadButton(1, GamepadButton::DPAD_LEFT, true);
    in.InjectGamepadButton(1, GamepadButton::A, true);
    const DeviceControls& d = Update();
    EXPECT_EQ(d.navigate, glm::ivec2(-1, 0));
    EXPECT_TRUE(d.submit);
    // One pause from START and one from Escape; B gives the single back. Holding them does not
    // call again.
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(backs, 1);
}

// ---- SDL --------------------------------------------------------------------

class SdlInputTest : public ::testing::Test {
protected:
    // The screen size is shared static state, so it is set for these tests and put back
    // afterwards.
    SdlInputTest() { Screen::SetSize(800, 600); }
    ~SdlInputTest() override { Screen::Reset(); }
    Input in;
    // Holds on to `in`, so it must be declared after it: it is then built later and destroyed
    // first.
    SdlInput sdl{in};
};

TEST_F(SdlInputTest, MouseAndFingersArriveInScreenSpace) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 50;
    sdl.HandleEvent(e);
    e.button.which = SDL_TOUCH_MOUSEID;  // made up from a finger: ignored
    e.button.x = 300;
    sdl.HandleEvent(e);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.touchId = 3;
    f.tfinger.fingerId = 9;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.1f;
    sdl.HandleEvent(f);
    f.tfinger.touchId = SDL_MOUSE_TOUCHID;  // made up from the mouse: ignored
    sdl.HandleEvent(f);
    in.BeginFrame();
    ASSERT_EQ(in.PointerEvents().size(), 2u);
    // SDL counts y downwards in pixels, screen space upwards: 600 - 50 = 550.
    EXPECT_EQ(in.PointerEvents()[0].position, glm::vec2(100, 550));
    // SDL gives fingers as fractions of the window: 0.25 * 800 = 200, and 600 - 0.1 * 600 = 540.
    EXPECT_EQ(in.PointerEvents()[1].position, glm::vec2(200, 540));

    sdl.SetPixelScale(2.0f);  // a high-density window: 400 x 300 window units
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 10;
    m.motion.y = 20;
    sdl.HandleEvent(m);
    in.BeginFrame();
    // Window units are scaled before the flip: {10, 20} becomes {20, 40}, and 600 - 40 = 560.
    EXPECT_EQ(in.MousePosition(), glm::vec2(20, 560));
}

TEST_F(SdlInputTest, KeysByPositionControllerAxesAndWindowEvents) {
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    // Keys are read by scancode, the place on the keyboard, so the layout in use does not change
    // them.
    k.key.keysym.scancode = SDL_SCANCODE_W;
    sdl.HandleEvent(k);
    k.key.keysym.scancode = SDL_SCANCODE_0;
    sdl.HandleEvent(k);
    k.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    // Escape was never pressed before this repeat, so if repeats counted it would show as held.
    k.key.repeat = 1;  // auto-repeat is not a press
    sdl.HandleEvent(k);
    in.InjectGamepadAdded(5);
    SDL_Event a{};
    a.type = SDL_CONTROLLERAXISMOTION;
    // The id the pad was added with above; events from an unknown pad would be ignored.
    a.caxis.which = 5;
    a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    a.caxis.value = -32767;  // pushed up
    sdl.HandleEvent(a);
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.which = 5;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    sdl.HandleEvent(b);
    in.BeginFrame();
    EXPECT_TRUE(in.KeyHeld(Key::W));
    EXPECT_TRUE(in.KeyHeld(Key::NUM_0));
    EXPECT_FALSE(in.KeyHeld(Key::ESCAPE));
    // SDL's y axis is negative when pushed up while the input's is positive, so the sign flips and
    // -32767 becomes exactly 1.
    EXPECT_FLOAT_EQ(in.Gamepad(0).Axis(GamepadAxis::LEFT_Y), 1.0f);
    EXPECT_TRUE(in.Gamepad(0).Pressed(GamepadButton::START));

    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    w.window.data1 = 1024;
    w.window.data2 = 768;
    sdl.HandleEvent(w);
    // The new size reaches Screen at once, without waiting for BeginFrame.
    EXPECT_EQ(Screen::Width(), 1024);
    EXPECT_EQ(Screen::Height(), 768);
    w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    sdl.HandleEvent(w);
    in.BeginFrame();
    // No key-up was sent for W: losing the focus itself releases it, since the release may happen
    // while another window has the keyboard.
    EXPECT_FALSE(in.KeyHeld(Key::W));
    SDL_Event q{};
    q.type = SDL_QUIT;
    sdl.HandleEvent(q);
    EXPECT_TRUE(sdl.QuitRequested());
}

}  // namespace
}  // namespace bt
