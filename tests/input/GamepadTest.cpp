// A controller through SDL's virtual joystick (SDL_JoystickAttachVirtualEx), heard through the real view:
// plugging in, buttons and the stick arriving as the keys the bindings give them, and pulling it out.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InputBindings.h"
#include "tests/render/RenderFixture.h"

using namespace blib;

namespace {
// Keeps the pressed and released keys in one list, so a test can compare their order across both
// kinds.
class GamepadTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The bindings are shared by the whole process, so TearDown empties them again for the
        // tests that follow.
        InputBindings::setPadKeys({{PadButton::A, KeyCode::SPACE}, {PadButton::B, KeyCode::BACK},
                                   {PadButton::X, KeyCode::TAB}, {PadButton::START, KeyCode::P},
                                   {PadButton::DPAD_LEFT, KeyCode::LEFT}, {PadButton::LEFT_SHOULDER, KeyCode::SHIFT},
                                   {PadButton::STICK_LEFT, KeyCode::LEFT}, {PadButton::STICK_RIGHT, KeyCode::RIGHT}});
        auto* k = EventListenerKeyboard::create();
        k->onKeyPressed = [this](KeyCode c, void*) { heard.emplace_back(c, true); };
        k->onKeyReleased = [this](KeyCode c, void*) { heard.emplace_back(c, false); };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(k, 1);
    }
    void TearDown() override {
        // The handle is closed before its device is detached. Both guards matter, as a test may
        // fail before plugging in or may have pulled the controller out already.
        if (pad) SDL_JoystickClose(pad);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        InputBindings::setPadKeys({});
        RenderFixture::TearDown();
    }
    // Plugs a virtual controller in (standard layout) and lets the view open it.
    void plugIn() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // With every standard axis and button present, SDL's controller constants can be used
        // directly as the joystick's own indices in button() and stickX().
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "blib test pad";
        index = SDL_JoystickAttachVirtualEx(&desc);
        // A failed assert leaves only this helper, not the test that called it.
        ASSERT_GE(index, 0) << SDL_GetError();
        // This handle is the test's own and is needed to set the virtual buttons and axes.
        pad = SDL_JoystickOpen(index);
        ASSERT_TRUE(pad) << SDL_GetError();
        pump();
    }
    void pump() {
        // SDL turns the values set on the virtual device into events only when it updates, so this
        // must come before the view polls.
        SDL_JoystickUpdate();
        view->pollEvents();
    }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(pad, b, down ? 1 : 0);
        pump();
    }
    void stickX(Sint16 value) {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, value);
        pump();
    }
    // Returns what was heard and leaves the list empty, so each check sees only what came after
    // the last one.
    std::vector<std::pair<KeyCode, bool>> take() { return std::exchange(heard, {}); }

    int index = -1;
    SDL_Joystick* pad = nullptr;
    std::vector<std::pair<KeyCode, bool>> heard;
};
using Keys = std::vector<std::pair<KeyCode, bool>>;
}  // namespace

TEST_F(GamepadTest, ButtonsArriveAsTheirBoundKeys) {
    plugIn();
    ASSERT_EQ(view->padCount(), 1u);
    // Drops anything heard while plugging in.
    take();
    button(SDL_CONTROLLER_BUTTON_A, true);
    button(SDL_CONTROLLER_BUTTON_A, false);
    button(SDL_CONTROLLER_BUTTON_B, true);
    // This button and those after it stay down, and holding them must add no repeats to the list.
    button(SDL_CONTROLLER_BUTTON_X, true);
    button(SDL_CONTROLLER_BUTTON_START, true);
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    button(SDL_CONTROLLER_BUTTON_Y, true);  // bound to nothing
    EXPECT_EQ(take(), (Keys{{KeyCode::SPACE, true}, {KeyCode::SPACE, false}, {KeyCode::BACK, true},
                            {KeyCode::TAB, true}, {KeyCode::P, true}, {KeyCode::LEFT, true}, {KeyCode::SHIFT, true}}));
}

// An axis reaches 32767, so half is about 16384 and a third about 10922. The gap between them
// stops a stick resting near one threshold from flickering: 12000 does not press from rest, while
// 14000 keeps a press that has already begun.
TEST_F(GamepadTest, TheStickPressesPastHalfAndReleasesBelowAThird) {
    plugIn();
    take();
    stickX(12000);   // inside the dead zone
    stickX(20000);   // past half: right
    stickX(14000);   // still above a third: held
    stickX(5000);    // released
    stickX(-30000);  // left
    stickX(30000);   // straight across: left let go, right pressed
    EXPECT_EQ(take(), (Keys{{KeyCode::RIGHT, true}, {KeyCode::RIGHT, false}, {KeyCode::LEFT, true},
                            {KeyCode::LEFT, false}, {KeyCode::RIGHT, true}}));
}

TEST_F(GamepadTest, PullingOutClosesItAndLetsGoOfTheStick) {
    plugIn();
    stickX(-30000);
    // Drops the LEFT press, so only what unplugging causes is compared below.
    take();
    SDL_JoystickClose(pad);
    // Cleared, as the index is below, so TearDown does not close or detach a second time.
    pad = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    index = -1;
    pump();
    EXPECT_EQ(view->padCount(), 0u);
    // The stick never moved back; the release comes from losing the controller, without which LEFT
    // would stay held.
    EXPECT_EQ(take(), (Keys{{KeyCode::LEFT, false}}));
    // Plugged in again, it plays again.
    plugIn();
    EXPECT_EQ(view->padCount(), 1u);
    take();
    button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(take(), (Keys{{KeyCode::SPACE, true}}));
}
