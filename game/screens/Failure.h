#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "game/ui/Dialog.h"

namespace blib {
class Button;
class Ref;
class SkeletonAnimation;
class Sprite;
}  // namespace blib
class Battle;
class LabelNum;

// The coins a continue costs.
inline constexpr uint8_t price = 100;

// The page of a lost level (PAGE_TAG 16): what was missing for the stage's mode, and a continue for coins
// that gives the level more shots, more time or its board lifted back. A continue closes the page; the
// same page comes back at the level's next loss.
class Failure final : public Dialog {
public:
    bool init() override;
    void onEnter() override;
    void onExit() override;

    using Dialog::close;
    // Hides, takes the page off the screen, then `done`.
    void close(Done done) override;

    void runFailureAction();
    void onClickClose(blib::Ref* sender);
    // The button's own handler does nothing: entering attaches the continue of the stage's mode.
    void onClickContinue(blib::Ref* sender);

    Battle* battle = nullptr;

    blib::Sprite* getTargetIcon() const { return m_target; }
    blib::Sprite* getReason() const { return m_reason; }
    LabelNum* getCountLabel() const { return m_count; }
    blib::Sprite* getUnit() const { return m_unit; }
    blib::Button* getContinueButton() const { return m_continue; }
    blib::Button* getCloseButton() const { return m_closeButton; }
    blib::Sprite* getLetter(int i) const { return m_letters[size_t(i)]; }
    blib::SkeletonAnimation* getModeSpine() const { return m_modeSpine; }

private:
    using Dialog::init;
    void setUpForMode();
    void layOut();
    // Takes `price` coins and runs `buy` on the level once the page has gone; refused without the coins.
    void buyContinue(void (Battle::*buy)(blib::Ref*), bool reported);

    blib::Sprite* m_target = nullptr;
    blib::Sprite* m_reason = nullptr;
    LabelNum* m_count = nullptr;
    blib::Sprite* m_unit = nullptr;
    blib::Button* m_continue = nullptr;
    blib::Button* m_closeButton = nullptr;
    std::array<blib::Sprite*, 4> m_letters{};
    blib::SkeletonAnimation* m_modeSpine = nullptr;
};
