#pragma once
#include <array>

#include "game/ui/Dialog.h"

namespace blib {
class Button;
class ParticleSystem;
class Ref;
class SkeletonAnimation;
class Sprite;
}  // namespace blib
class Battle;
class LabelNum;

// The page of a won level (PAGE_TAG 15): the title letter by letter, the stars the level earned, its score
// counting up beside the stage's best, confetti, and the ways on: back to the map, replay, share. The
// level opens it and hands it a pointer to itself; every level end builds a fresh one.
class Win final : public Dialog {
public:
    ~Win() override;
    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    using Dialog::close;
    // Hides, takes the page off the screen, then `done`.
    void close(Done done) override;

    void runSuccessAction();
    void runStarsAction();
    void shakeEffect();

    void onClickClose(blib::Ref* sender);
    void onClickReplay(blib::Ref* sender);
    void replay(blib::Ref* sender);
    void shareMenuItemClick(blib::Ref* sender);

    Battle* battle = nullptr;

    LabelNum* getScoreLabel() const { return m_score; }
    LabelNum* getBestLabel() const { return m_best; }
    blib::Sprite* getStar(int i) const { return m_stars[size_t(i)]; }
    blib::Sprite* getLetter(int i) const { return m_letters[size_t(i)]; }
    blib::Button* getCloseButton() const { return m_closeButton; }
    blib::Button* getReplayButton() const { return m_replayButton; }
    // Only when sharing is offered.
    blib::Button* getShareButton() const { return m_shareButton; }
    blib::ParticleSystem* getConfetti(int i) const { return m_confetti[size_t(i)]; }

private:
    using Dialog::init;
    void addStars();
    void addButtons();
    void addShareButton();
    void addConfetti();
    // Star i (0 to 2) drops in; then its sound, the shake, its pulse and its sparkle, then `next`.
    void dropStar(int i, float delay, std::function<void()> next);

    LabelNum* m_score = nullptr;
    LabelNum* m_best = nullptr;
    std::array<blib::Sprite*, 3> m_starBgs{};
    std::array<blib::Sprite*, 3> m_stars{};
    std::array<blib::Sprite*, 4> m_letters{};
    std::array<blib::Vec2, 4> m_letterHome{};
    blib::SkeletonAnimation* m_win1 = nullptr;
    blib::SkeletonAnimation* m_win3 = nullptr;
    std::array<blib::ParticleSystem*, 4> m_confetti{};
    blib::Button* m_closeButton = nullptr;
    blib::Button* m_replayButton = nullptr;
    blib::Button* m_shareButton = nullptr;
};
