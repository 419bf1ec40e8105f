/*
 * Builds the lost-level page once and refits it to the current battle each time it enters. The
 * fixed pieces come from init(); onEnter() then restarts the title letters and lets setUpForMode()
 * choose pictures, count and continue by stage mode, with layOut() placing them by their widths.
 * `battle` has to be set before the page enters, since the mode and the count are read from its
 * stage there. Both ways out, buying and closing, go through close(), which runs the battle's part
 * only after the page has been hidden and closed in the registry.
 */
#include "game/screens/Failure.h"

#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/app/Audio.h"
#include "game/battle/Battle.h"
#include "game/board/Stage.h"
#include "game/board/StageProto.h"
#include "game/progress/UserData.h"
#include "game/services/Analytics.h"
#include "game/services/Sound.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"
#include "game/ui/Contrast.h"

namespace {
constexpr int kMoneyNotEnoughTag = 212;  // the registry's layer over the scene

// Falls back to the button itself when it has no normal picture, so callers can attach and look up
// children without a null check.
blib::Node* imageOf(blib::Button* button) {
    blib::Sprite* image = button->getRendererNormal();
    return image ? static_cast<blib::Node*>(image) : button;
}

// What the page shows for a stage mode, and which continue it sells.
struct ModeLook {
    const char* target;
    const char* unit;
    const char* reason;
    const char* icon;
    const char* spine;
    void (Battle::*buy)(blib::Ref*);
};

// MODE_SAVING has no case of its own: it takes the default, as does any mode value not listed.
ModeLook lookOf(uint32_t mode) {
    switch (mode) {
        case MODE_TOPING:
            return {"to_left_collect", "ti_cnt",       "to_dead_1",
                    "sb_ball",         "e_topingmode", &Battle::buySendBlib};
        case MODE_TIMING:
            return {"to_left_clear", "ti_row", "to_dead_2", "sb_time", "e_timingmode", &Battle::buyTime};
        case MODE_DOWNING:
            return {"to_left_clear", "ti_row",        "to_dead_1",
                    "sb_ball",       "e_downingmode", &Battle::buyDropHeight};
        default:
            return {"to_left_save", "ti_cnt", "to_dead_1", "sb_ball", "e_savingmode", &Battle::buySendBlib};
    }
}

// The registry's money-not-enough layer, saying so with the price on its panel; a tap anywhere takes it
// away.
void showMoneyNotEnough() {
    Pages* pages = Pages::getInstance();
    pages->showMoneyNotEnough();
    blib::Scene* scene = blib::Director::getInstance()->getRunningScene();
    blib::Node* layer = scene ? scene->getChildByTag(kMoneyNotEnoughTag) : nullptr;
    // Without a running scene or a layer under that tag there is nothing to decorate, and the
    // registry's layer stays as it was opened.
    if (!layer) return;
    if (!layer->getChildren().empty()) {
        blib::Node* panel = layer->getChildren().front();
        const blib::Size s = panel->getContentSize();
        // The price sits in the middle unless the text picture exists, in which case the two share
        // the height: on a panel 300 high the text goes to 192 and the price to 114.
        float priceY = s.height / 2;
        if (blib::SpriteFrameCache::getInstance()->getSpriteFrameByName("tip_nocoin")) {
            blib::Sprite* text = Helper::addSprite(panel, "tip_nocoin", {s.width / 2, s.height * 0.64f});
            // Leaves 20 units free on each side. On a panel 400 wide the room is 360, so a text
            // 450 wide is scaled to 0.8; a narrower one keeps its size.
            const float room = s.width - 40, w = text->getContentSize().width;
            if (w > room) text->setScale(room / w);
            priceY = s.height * 0.38f;
        }
        Helper::addSprite(panel, "res_coin", {s.width / 2 - 40, priceY});
        Helper::addLabelNum(panel, std::to_string(price), {s.width / 2 + 30, priceY}, 0);
    }
    Helper::addBlockLyr(layer, [] { Pages::getInstance()->closeMoneyNotEnough(nullptr); });
}
}  // namespace

bool Failure::init() {
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    if (!Dialog::init(0)) return false;
    Pages::getInstance()->reg(PAGE_FAILURE, this);
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "failed_bg", {0, hh - 60});
    const blib::Vec2 letters[4] = {{-150, hh}, {-50, hh + 20}, {50, hh + 20}, {150, hh}};
    for (int i = 0; i < 4; ++i) {
        blib::Sprite* letter = Helper::addSprite(m_panel, "tt_failure_" + std::to_string(i + 1), letters[i]);
        // Hidden and three times too large is the starting state that runFailureAction() expects:
        // it shows each letter and shrinks it to 1.
        letter->setVisible(false);
        letter->setScale(3);
        // Over the rain cloud of the title's skeletons, so that the word stays readable.
        letter->setLocalZOrder(1);
        m_letters[size_t(i)] = letter;
    }
    blib::SkeletonAtlas* atlas = Helper::getFightAtlas();
    for (const char* file : {"e_failure1.json", "e_failure2.json"})
        if (blib::SkeletonAnimation* spine = Helper::addSpine(file, atlas, m_panel)) {
            spine->setPosition(0, hh - 60);
            spine->setAnimation(0, "run", true);
        }
    m_closeButton =
        Helper::addButton(m_panel, "bt_close", [this](blib::Ref* s) { onClickClose(s); }, {hw - 10, hh - 35});
    m_closeButton->setScale(0.7f);
    Helper::addSprite(m_panel, "failed_fg", {0, 50});
    // The blank frames, the "0" and the unit are placeholders that setUpForMode() replaces. Target
    // and unit are anchored at their left edge, which layOut() relies on when it places them.
    m_target = Helper::addSprite(m_panel, "s_blank", {-100, 270}, {0, 0.5f});
    m_count = Helper::addLabelNum(m_panel, "0", {50, 270}, 0);
    m_unit = Helper::addSprite(m_panel, "ti_cnt", {80, 270}, {0, 0.5f});
    m_reason = Helper::addSprite(m_panel, "s_blank", {0, -120});

    m_continue =
        Helper::addButton(m_panel, "bt_2", [this](blib::Ref* s) { onClickContinue(s); }, {0, 100 - hh});
    Helper::runButtonAction(m_continue, 1);
    blib::Node* image = imageOf(m_continue);
    const blib::Size s = image->getContentSize();
    const float midY = float(int(s.height / 2));
    // Tags 1 and 3 are how setUpForMode() and layOut() find the gain icon and the coin again, so
    // they must match the lookups there.
    Helper::addSprite(image, "p.7", {100, midY})->setTag(1);
    // The casts drop fractions to keep whole coordinates: on an image 200 wide the coin stands at
    // 124 and the cost starts at 164.
    Helper::addSprite(image, "res_coin", {float(int(0.62f * s.width)), midY})->setTag(3);
    LabelNum* cost =
        Helper::addLabelNum(image, std::to_string(price), {float(int(0.62f * s.width + 40)), midY}, 0);
    cost->setAnchorPoint({0, 0.5f});
    // Our digit glyphs carry no padding of their own: a tighter spacing runs them into each other.
    cost->setSpacing(-3);
    cost->setTag(4);
    return true;
}

// The count line and the continue's label are pictures of text whose widths differ by mode: they are
// laid out from their widths so that nothing overlaps.
void Failure::layOut() {
    constexpr float kGap = 10;
    // The text has just been changed by setUpForMode(), so the label is brought up to date before
    // its width is measured.
    m_count->updateContent();
    const float wt = m_target->getContentSize().width, wc = m_count->getContentSize().width;
    const float wu = m_unit->getContentSize().width;
    // Centres the whole line on x = 0. With widths 200, 40 and 60 the total is 320, so the target
    // starts at -160, the count is centred at 70 and the unit starts at 100.
    float x = float(int(-(wt + kGap + wc + kGap + wu) / 2));
    m_target->setPositionX(x);
    x += wt + kGap;
    m_count->setPositionX(x + wc / 2);
    m_unit->setPositionX(x + wc + kGap);

    // The mode's gain stands left of the coin, shrunk if it would run off the button.
    blib::Node* image = imageOf(m_continue);
    auto* icon = dynamic_cast<blib::Sprite*>(image->getChildByTag(1));
    blib::Node* coin = image->getChildByTag(3);
    if (!icon || !coin) return;
    constexpr float kEdge = 14;
    // The icon's right edge, 4 units short of the coin. With a coin 40 wide at 155 this is 131,
    // leaving 117 after the 14-unit edge, so an icon 130 wide is scaled to 0.9.
    const float right = coin->getPositionX() - coin->getContentSize().width / 2 - 4;
    const float w = icon->getContentSize().width;
    // An icon that fits is set to 1 explicitly, because the page is reused and the icon may still
    // carry the shrink of an earlier mode.
    icon->setScale(w > right - kEdge ? (right - kEdge) / w : 1.0f);
    icon->setAnchorPoint({1, 0.5f});
    icon->setPositionX(right);
}

void Failure::onEnter() {
    Dialog::onEnter();
    Sound::play("s_fail.mp3");
    for (blib::Sprite* letter : m_letters) {
        // The page can enter again, so steps left from an earlier showing are stopped before the
        // letters return to their starting state; otherwise they could go on changing the letters
        // during the new run.
        letter->stopAllActions();
        letter->setVisible(false);
        letter->setScale(3);
    }
    runFailureAction();
    setUpForMode();
}

void Failure::onExit() {
    Helper::unregEventListener(this, 0);
    Dialog::onExit();
}

void Failure::setUpForMode() {
    // With no battle or no stage the page falls back to the MODE_SAVING look and a count of 0.
    const Stage* stage = battle ? battle->stage : nullptr;
    const uint32_t mode = stage ? stage->proto.mode : MODE_SAVING;
    const ModeLook look = lookOf(mode);
    m_target->setSpriteFrame(Contrast::word(look.target));
    m_unit->setSpriteFrame(std::string(look.unit));
    // A descending board is lost either at its line or with no bubble left to fire.
    const bool atLine = mode == MODE_DOWNING && battle && battle->lostAtLine();
    m_reason->setSpriteFrame(Contrast::word(atLine ? "to_dead_3" : look.reason));
    unsigned count = 0;
    // What was left to do: rescues for MODE_SAVING, the top count for MODE_TOPING, and otherwise
    // the number of entries still in the grid.
    if (stage) {
        if (mode == MODE_SAVING)
            count = stage->rescueLeft;
        else if (mode == MODE_TOPING)
            count = stage->topCount;
        else
            count = static_cast<unsigned>(stage->grid.size());
    }
    m_count->setString(std::to_string(count));
    if (auto* icon = dynamic_cast<blib::Sprite*>(imageOf(m_continue)->getChildByTag(1)))
        icon->setSpriteFrame(std::string(look.icon));
    // Has to come after the frames and the count are set, because it works from their widths.
    layOut();
    const bool reported = mode == MODE_SAVING || mode == MODE_TOPING;
    // The purchase and the reporting flag are captured by value, as `look` and `reported` are gone
    // by the time the button is tapped.
    m_continue->addClickEventListener([this, buy = look.buy, reported](blib::Ref*) {
        Sound::play("s_click.mp3");
        buyContinue(buy, reported);
    });

    // Takes away the skeleton of the previous entry, which would otherwise stay on the panel
    // beneath the new one. The pointer is replaced right after, and is null when the new skeleton
    // cannot be made.
    if (m_modeSpine) m_modeSpine->removeFromParent();
    const std::string name = look.spine;
    m_modeSpine = Helper::addSpine(name + ".json", name + ".atlas", nullptr);
    if (m_modeSpine) {
        m_modeSpine->setPosition(0, 80);
        m_panel->addChild(m_modeSpine, 0);
        m_modeSpine->setAnimation(0, "run", true);
    }
}

void Failure::buyContinue(void (Battle::*buy)(blib::Ref*), bool reported) {
    UserData* data = UserData::getInstance();
    if (!data || !battle) return;
    const unsigned coins = data->getCoin();
    // Exactly 100 coins is enough and leaves 0, while 99 is refused with the page still open. This
    // check also keeps the unsigned subtraction below from wrapping.
    if (coins < price) {
        showMoneyNotEnough();
        return;
    }
    // The coins are taken and the change is announced before the page starts to hide; the level
    // gets its continue only once the page has gone.
    data->setCoin(coins - price);
    if (reported) Analytics::continueBought(price);
    Helper::fireEvent(EVT_COINS_CHANGED);
    // A local copy, so the callback works on the battle that was paid for even if the page's
    // `battle` changes while it hides.
    Battle* level = battle;
    close([level, buy] {
        if (Audio* audio = Audio::getInstance()) audio->playMusic("m_battle.mp3", true);
        (level->*buy)(nullptr);
    });
}

void Failure::runFailureAction() {
    using namespace blib;
    // Letter 1 after 0.5 s, letter 2 right after it, letters 3 and 4 each 0.2 s after the one before.
    const float waits[4] = {0.5f, 0.0f, 0.2f, 0.2f};
    // The chain is built from the last letter to the first, each step holding a copy of the one
    // that follows it. Letter 4 is made first and copies an empty function, which ends the chain.
    std::function<void()> next;
    for (int i = 3; i >= 0; --i) {
        Sprite* letter = m_letters[size_t(i)];
        const float wait = waits[i];
        next = [letter, wait, next] {
            std::vector<FiniteTimeAction*> steps;
            if (wait > 0) steps.push_back(DelayTime::create(wait));
            steps.push_back(Show::create());
            steps.push_back(ScaleTo::create(0.2f, 1));
            if (next) steps.push_back(CallFunc::create(next));
            letter->runAction(Sequence::create(steps));
        };
    }
    // Starts letter 1, and each letter starts the next when its 0.2 s shrink ends. The letters
    // appear at 0.5, 0.7, 1.1 and 1.5 s, and the last one settles at 1.7 s.
    next();
}

void Failure::close(Done done) {
    // The callback shares ownership of the page, so it survives the registry letting go of it
    // until `done` has run.
    blib::RefPtr<Failure> keep(this);
    hide([keep, done = std::move(done)] {
        Pages::getInstance()->close(PAGE_FAILURE);
        if (done) done();
    });
}

void Failure::onClickContinue(blib::Ref*) {}

void Failure::onClickClose(blib::Ref* sender) {
    Battle* level = battle;
    // `sender` is a button of this page and is still used after the page is closed, which works
    // because close() holds the page until this callback returns. With no battle the page just
    // closes.
    close([level, sender] {
        if (level) level->leave(sender);
    });
}
