#pragma once
#include <cstdint>

#include "game/ui/Dialog.h"

namespace blib {
class Button;
class Node;
class Ref;
class Sprite;
}  // namespace blib

// The gate dialog of the home map (PAGE_TAG 10). A gate opens for free when the stars earned on every stage
// before it reach its requirement, or else for its coin price; opening it only moves the frontier
// ("CurStageIdx") past it. A gate already passed shows its star count and a button that closes.
class PageUnlockStage final : public Dialog {
public:
    bool init() override;

    void updateWithIdx(unsigned idx);
    bool isEnough();
    void addStarLbl();
    void showEnoughStar();
    void onClickUnlock(blib::Ref* sender);
    void onClickContinue(blib::Ref* sender);
    using Dialog::close;
    void close(Done done) override;
    void onExit() override;

    uint32_t getStars() const { return m_stars; }
    uint32_t getNeedStars() const { return m_needStars; }
    uint32_t getPrice() const { return m_price; }
    bool getEnough() const { return m_enough; }
    blib::Sprite* getMessage() const { return m_message; }
    blib::Node* getButtonContent() const { return m_content; }
    blib::Node* getStarHolder() const { return m_starHolder; }
    blib::Button* getUnlockButton() const { return m_unlock; }

private:
    using Dialog::init;
    // The map shows the gate open and the stage behind it playable at once.
    void showOpenedOnMap(unsigned frontier);

    unsigned m_idx = 0;
    uint32_t m_stars = 0, m_needStars = 0, m_price = 0;
    bool m_enough = false;
    blib::Sprite* m_message = nullptr;
    blib::Node* m_starHolder = nullptr;
    blib::Button* m_unlock = nullptr;
    blib::Node* m_content = nullptr;
};
