/*
 * Builds the page for a won level and plays its show. init lays out stars, title letters, labels,
 * buttons and confetti; onEnter starts the sound, the rolling score and the letters. The letters
 * slide in one by one and then the stars drop, each step starting the next from a callback. Score
 * and stars come from `battle`, which has to be set before the page enters; without it they show
 * as 0. The close button hides the page first and tells the level to leave only after that.
 */
#include "game/progress/Accessibility.h"
#include "game/screens/Win.h"

#include <cstdio>
#include <string>

#include "engine/core/Actions.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/platform/Random.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/app/StartScene.h"
#include "game/battle/Battle.h"
#include "game/board/Stage.h"
#include "game/progress/UserData.h"
#include "game/screens/LevelReplay.h"
#include "game/screens/PageShared.h"
#include "game/services/Analytics.h"
#include "game/services/Sound.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

namespace {
constexpr blib::Vec2 kLetterOffset{-100, 100};  // where each title letter starts before it slides home

// Falls back to the button itself when it has no image, so callers get a node to hang children on
// either way.
blib::Node* imageOf(blib::Button* button) {
    blib::Sprite* image = button->getRendererNormal();
    return image ? static_cast<blib::Node*>(image) : button;
}

// The label picture at the centre of the button's image, so that it follows the pressed look.
void label(blib::Button* button, const char* frame) {
    blib::Node* image = imageOf(button);
    const blib::Size s = image->getContentSize();
    Helper::addSprite(image, frame, {s.width / 2, s.height / 2});
}

// Gives 0 when there is no level or the level has no stage.
unsigned stageId(const Battle* battle) {
    return battle && battle->stage ? battle->stage->proto.id : 0;
}
}  // namespace

Win::~Win() {
    Helper::unregEventListener(this, 0);
}

bool Win::init() {
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    if (!Dialog::init(0)) return false;
    Pages::getInstance()->reg(PAGE_WIN, this);
    const float hh = m_panelHalf.y;
    blib::SkeletonAtlas* atlas = Helper::getFightAtlas();
    // The assignment inside the condition is intended: an animation that fails to load leaves
    // null, which onEnter tests for.
    if ((m_win3 = Helper::addSpine("e_win3.json", atlas, m_panel))) m_win3->setPosition(0, 250);
    addStars();
    Helper::addSprite(m_panel, "success_fg", {0, hh - 150});
    Helper::addSprite(m_panel, "win_bg", {0, 170})->setScale(1.5f);
    const blib::Vec2 letters[4] = {{-150, 140}, {-50, 160}, {50, 160}, {150, 140}};
    for (int i = 0; i < 4; ++i) {
        // The home is kept apart because the actions move the letters; runSuccessAction puts them
        // back by it on each entry.
        m_letterHome[size_t(i)] = letters[i];
        m_letters[size_t(i)] = Helper::addSprite(m_panel, "tt_success_" + std::to_string(i + 1), letters[i]);
        m_letters[size_t(i)]->setOpacity(0);
    }
    if ((m_win1 = Helper::addSpine("e_win1.json", atlas, m_panel))) m_win1->setPosition(0, hh - 30);
    Helper::addSprite(m_panel, "tt_score", {0, 70});
    m_score = Helper::addLabelNum(m_panel, "0", {0, 0}, 6);
    m_score->setScale(1.5f);
    Helper::addSpr9(m_panel, "slot_s_3", {20, 17, 1, 1}, {440, 60}, {0, -80});
    Helper::addSprite(m_panel, "tl_best", {-130, -80})->setScale(2);
    // The number is only a filler until onEnter writes the stored best.
    m_best = Helper::addLabelNum(m_panel, "99999", {70, -80}, 1);
    addButtons();
    if (s_useShared) addShareButton();
    addConfetti();
    return true;
}

void Win::addStars() {
    const float hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "star_bg", {0, hh - 20});
    // Heights count from hh, half the panel's height: with hh at 300 the outer stars stand at y
    // 320 and the middle one at 350.
    const blib::Vec2 at[3] = {{-120, hh + 20}, {0, hh + 50}, {120, hh + 20}};
    const float turn[3] = {-15, 0, 15};
    for (int i = 0; i < 3; ++i) {
        blib::Sprite* bg = Helper::addSprite(m_panel, "i_star_bg", at[i]);
        bg->setRotation(turn[i]);
        blib::Sprite* star = Helper::addSprite(m_panel, "i_star", at[i]);
        star->setRotation(turn[i]);
        star->setVisible(false);
        // Hidden and three times its size: dropStar shows it and shrinks it to 1, which looks like
        // a fall onto its background.
        star->setScale(3);
        const blib::Size s = star->getContentSize();
        if (auto* sparkle = Helper::addSpine("e_itemicon.json", "e_itemicon.atlas", star)) {
            // dropStar finds the sparkle by this tag when the star lands. The rotations below come
            // to 40, 80 and 120 degrees.
            sparkle->setTag(1);
            sparkle->setPosition(s.width / 2, s.height / 2);
            sparkle->setRotation(40.0f * float(i + 1));
            sparkle->setAnimation(0, "run", true);
            sparkle->setVisible(false);
        }
        m_starBgs[size_t(i)] = bg;
        m_stars[size_t(i)] = star;
    }
}

void Win::addButtons() {
    m_closeButton =
        Helper::addButton(m_panel, "bt_7", [this](blib::Ref* s) { onClickClose(s); }, {120, -210});
    label(m_closeButton, "tb_resume");
    Helper::runButtonAction(m_closeButton, 1);
    m_replayButton =
        Helper::addButton(m_panel, "bt_6", [this](blib::Ref* s) { onClickReplay(s); }, {-120, -210});
    label(m_replayButton, "tb_replay");
}

void Win::addShareButton() {
    const blib::Size win = getContentSize();
    m_shareButton = Helper::addButton(this, "bt_8", [this](blib::Ref* s) { shareMenuItemClick(s); },
                                      {0.31f * win.width, 0.15f * win.height});
    blib::Node* image = imageOf(m_shareButton);
    const blib::Size s = image->getContentSize();
    // The casts cut the position to whole units: an image 101 wide gives x 50, not 50.5.
    Helper::addSprite(image, "tt_shared", {float(int(0.5f * s.width)), float(int(0.52f * s.height))})
        ->setScale(1.3f);
    // Both cascades are needed for the fade in onEnter: one carries the button's opacity to its
    // image, the other carries it on to the label.
    m_shareButton->setCascadeOpacityEnabled(true);
    image->setCascadeOpacityEnabled(true);
    m_shareButton->setOpacity(0);
    // The hint is added only while the first-share value is still 0; shareMenuItemClick looks it
    // up by name to hide it.
    if (UserData* data = UserData::getInstance(); data && data->getIsFirstShare() == 0)
        if (auto* hint = Helper::addSpine("e_shared.json", "e_shared.atlas", image)) {
            hint->setName("sharedSp");
            hint->setPosition(float(int(0.5f * s.width)), s.height + 10);
            hint->setAnimation(0, "run", true);
        }
}

void Win::addConfetti() {
    const blib::Size win = getContentSize();
    for (int i = 0; i < 4; ++i) {
        blib::ParticleSystem* confetti = blib::ParticleSystem::create("chromo.plist");
        // A failed load costs only this emitter; update skips the empty slots.
        if (!confetti) continue;
        char image[16];
        // With i from 0 to 3 the emitters use fx_5 to fx_8, one picture each.
        std::snprintf(image, sizeof image, "fx_%d", 5 + i);
        if (blib::Texture2D* texture = Helper::addImage(image)) confetti->setTexture(texture);
        confetti->setPosition(win.width / 2, win.height + 150);
        confetti->setScale(0.8f);
        confetti->setSpeed(120);
        addChild(confetti);
        m_confetti[size_t(i)] = confetti;
    }
}

void Win::onEnter() {
    Dialog::onEnter();
    scheduleUpdate();
    Sound::play("s_win.mp3");
    runSuccessAction();
    // Back to 0 on each entry, before the roll to the level's score; without a level it stays
    // there.
    m_score->setString("0");
    UserData* data = UserData::getInstance();
    // The level stored its new best before it opened this page.
    m_best->setString(std::to_string(data ? data->getStageScore(stageId(battle)) : 0));
    if (battle) Helper::rollLbl(m_score, battle->score, true);
    for (blib::SkeletonAnimation* spine : {m_win1, m_win3})
        if (spine) spine->setAnimation(0, "run", true);
    if (m_shareButton) {
        m_shareButton->setOpacity(0);
        m_shareButton->runAction(blib::FadeIn::create(1.0f));
    }
}

void Win::update(float) {
    static constexpr blib::Color3B kColours[7] = {
        blib::Color3B::YELLOW,  blib::Color3B::GREEN,  blib::Color3B::BLUE, blib::Color3B::RED,
        blib::Color3B::MAGENTA, blib::Color3B::ORANGE, blib::Color3B::WHITE};
    for (blib::ParticleSystem* confetti : m_confetti) {
        if (!confetti) continue;
        // The bounds are the first and last index of the seven colours, so a change to the table
        // needs a change here. A new draw each frame gives pieces emitted at different times
        // different colours.
        const blib::Color3B c = kColours[blib::Random::lookIntRange(0, 6)];
        confetti->setStartColor(blib::Color4F{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f});
    }
}

void Win::close(Done done) {
    // The callback holds this reference, so the page outlives its own removal and still exists
    // while `done` runs.
    blib::RefPtr<Win> keep(this);
    hide([keep, done = std::move(done)] {
        Pages::getInstance()->close(PAGE_WIN);
        if (done) done();
    });
}

void Win::runSuccessAction() {
    using namespace blib;
    // Puts the letters back to the start, whatever an earlier run left: stopped, transparent and
    // shifted by the offset. The first letter, at home on (-150, 140), waits at (-250, 240).
    for (int i = 3; i >= 0; --i) {
        Sprite* letter = m_letters[size_t(i)];
        letter->stopAllActions();
        letter->setOpacity(0);
        letter->setPosition(m_letterHome[size_t(i)] + kLetterOffset);
    }
    // Each letter starts when the one before it has landed; the stars follow the last.
    std::function<void()> next = [this] { runStarsAction(); };
    // Built from the last letter to the first, because each step copies the `next` made before it.
    // After the loop `next` is the first letter's step, and the chain ends in runStarsAction.
    for (int i = 3; i >= 0; --i) {
        Sprite* letter = m_letters[size_t(i)];
        const float wait = i == 0 ? 0.5f : 0.0f;
        next = [letter, wait, next] {
            std::vector<FiniteTimeAction*> steps;
            if (wait > 0) steps.push_back(DelayTime::create(wait));
            // The move undoes the offset exactly. It takes 0.05 seconds but the fade takes 0.5,
            // and Spawn ends with the longer one, so the stars begin about 0.5 + 4 × 0.5 = 2.5
            // seconds after the start.
            steps.push_back(
                Spawn::create({FadeIn::create(0.5f), MoveBy::create(0.05f, Vec2(0, 0) - kLetterOffset)}));
            steps.push_back(CallFunc::create(next));
            letter->runAction(Sequence::create(steps));
        };
    }
    next();
}

void Win::runStarsAction() {
    const unsigned n = battle ? battle->starCount : 0;
    if (n == 0) return;
    // Each drop is started by the landing before it: a count of 2 drops stars 0 and 1 and stops
    // there. A count above 3 still drops three.
    dropStar(0, 0.5f, [this, n] {
        if (n < 2) return;
        dropStar(1, 0, [this, n] {
            if (n >= 3) dropStar(2, 0.2f, nullptr);
        });
    });
}

void Win::dropStar(int i, float delay, std::function<void()> next) {
    using namespace blib;
    Sprite* star = m_stars[size_t(i)];
    // Ends the endless pulse an earlier landing may have started, which would otherwise fight with
    // the new drop over the scale.
    star->stopAllActions();
    star->setScale(3);
    std::vector<FiniteTimeAction*> steps;
    if (delay > 0) steps.push_back(DelayTime::create(delay));
    steps.push_back(Show::create());
    steps.push_back(ScaleTo::create(0.2f, 1));
    // The landing, where star 0 plays s_star_1.mp3. The pulse runs as an action of its own because
    // RepeatForever does not finish, so a sequence containing it could not go on to a later step.
    steps.push_back(CallFunc::create([this, i, star, next] {
        const std::string sound = "s_star_" + std::to_string(i + 1) + ".mp3";
        Sound::play(sound);
        shakeEffect();
        star->runAction(
            RepeatForever::create(Sequence::create({ScaleTo::create(1, 1.1f), ScaleTo::create(1, 1)})));
        if (Node* sparkle = star->getChildByTag(1)) sparkle->setVisible(true);
        if (next) next();
    }));
    star->runAction(Sequence::create(steps));
}

void Win::shakeEffect() {
    using namespace blib;
    // Reduced motion drops only the shake; the star's sound, pulse and sparkle go on.
    if (Accessibility::reducedMotion()) return;
    // The moves add up to zero (8 - 16 + 8 and 4 - 8 + 4), so the panel ends where it began, even
    // when two shakes overlap.
    m_panel->runAction(Sequence::create(
        {MoveBy::create(0.02f, {8, 4}), MoveBy::create(0.02f, {-16, -8}), MoveBy::create(0.02f, {8, 4})}));
}

void Win::onClickClose(blib::Ref* sender) {
    // Copied to a local so that the callback, which runs once the page has closed, does not have
    // to read it from the page.
    Battle* level = battle;
    close([level, sender] {
        if (level) level->leave(sender);
    });
}

void Win::onClickReplay(blib::Ref* sender) {
    UserData* data = UserData::getInstance();
    // Refuses only when the life count and the life timer are both 0; with either above 0 the
    // replay starts and is then counted.
    if (data && data->getLifeCur() == 0 && data->getLifeTimer() == 0) return;
    replay(sender);
    Analytics::winReplayed();
}

void Win::replay(blib::Ref*) { LevelReplay::start(this, battle, true); }

void Win::shareMenuItemClick(blib::Ref*) {
    // Called on the click, before the sharing starts, so it does not depend on how the share turns
    // out.
    PageShared::payShareBonus();
    if (m_shareButton)
        if (blib::Node* hint = imageOf(m_shareButton)->getChildByName("sharedSp")) hint->setVisible(false);
    UserData* data = UserData::getInstance();
    const unsigned best = data ? data->getStageScore(stageId(battle)) : 0;
    PageShared::shareStagePassed(battle ? battle->starCount : 0, battle ? battle->score : 0, best);
}
