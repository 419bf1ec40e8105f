#pragma once
#include <cstdint>
#include <vector>

#include "engine/widgets/Button.h"
#include "game/board/StagePointProto.h"

namespace blib {
class SkeletonAnimation;
class Sprite;
}  // namespace blib
class LabelNum;

// One point of the home map: a stage (round button with its mode icon, number and stars) or a gate
// (a wide transparent button carrying the gate animation "sp").
class StagePoint : public blib::Button {
public:
    static StagePoint* create(const STAGE_POINT_PROTO& proto);
    using blib::Button::init;
    bool init(const STAGE_POINT_PROTO& proto);

    // Touch on or off; a stage point also shows itself open (colour, number) or closed (grey, no number).
    void setEnable(bool on);
    // Rebuilds the stars (nothing when n is already shown) and stores n as the stage's stars.
    void setStarNum(uint8_t n);
    // The reveal of the stars: one after another, each with its sound and burst.
    void runStarsAction();
    void loadUserData();

    bool isGate() const { return proto.stageId == 0; }
    blib::SkeletonAnimation* getGateAnimation() const;
    blib::Sprite* getModeIcon() const { return m_icon; }
    LabelNum* getNumberLabel() const { return m_number; }
    const std::vector<blib::Sprite*>& getStars() const { return m_stars; }
    const std::vector<blib::SkeletonAnimation*>& getStarBursts() const { return m_bursts; }
    bool isGreyed() const { return m_greyed; }

    // The icon frame of a stage of `mode` (its stage record's mode).
    static const char* modeIconFrame(uint32_t mode);

    STAGE_POINT_PROTO proto;
    uint8_t starNum = 0;

protected:
    StagePoint() = default;

private:
    blib::Sprite* m_icon = nullptr;
    LabelNum* m_number = nullptr;
    blib::Node* m_starHolder = nullptr;
    std::vector<blib::Sprite*> m_stars;
    std::vector<blib::SkeletonAnimation*> m_bursts;
    bool m_greyed = false;
};
