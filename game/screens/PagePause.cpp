/*
 * Stops the game when it enters and offers resume, replay, quit, the key controls and the sound
 * settings. Once the level has started, replay and quit first hide the page and open a
 * confirmation; the answer comes back as an event that either carries on or shows the page again.
 * Leaving goes through close(), which hides the page, removes it from Pages and only then runs the
 * step that resumes the game. The switches and sliders change the audio player at once and keep
 * the values in UserData.
 */
#include "game/screens/PagePause.h"

#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "game/app/Audio.h"
#include "game/app/PageControls.h"
#include "game/app/PageOptionSlider.h"
#include "game/battle/Battle.h"
#include "game/progress/UserData.h"
#include "game/screens/LevelReplay.h"
#include "game/services/Sound.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"
#include "game/ui/QuitConfirm.h"
#include "game/ui/ReplayConfirm.h"

namespace {
constexpr int kResumeTag = 2;
// The tall frame, so that the volume sliders fit under the switches. The buttons keep the places they had
// on the shorter one (the frame grew by 50 units at each end), where players and scripts know them.
constexpr int kStyle = 7;
constexpr float kResumeY = 110, kReplayY = 10, kQuitY = -90, kSwitchY = -170, kSliderY = -238;
constexpr float kSwitchX = 110;

blib::Node* imageOf(blib::Button* button) {
    blib::Sprite* image = button->getRendererNormal();
    return image ? static_cast<blib::Node*>(image) : button;
}

// The caption is a sprite centred on the button's picture, and the tag is what getButton() later
// finds the button by.
blib::Button* addLabelledButton(blib::Node* panel, const char* frame, const char* text, int tag,
                                blib::Vec2 at, Helper::ClickCallback onClick) {
    blib::Button* button = Helper::addButton(panel, frame, std::move(onClick), at);
    button->setTag(tag);
    blib::Node* image = imageOf(button);
    const blib::Size s = image->getContentSize();
    Helper::addSprite(image, text, {s.width / 2, s.height / 2});
    return button;
}
}  // namespace

bool PagePause::init() {
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    if (!Dialog::init(kStyle)) return false;
    Pages::getInstance()->reg(PAGE_PAUSE, this);
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "dialog_top", {0, hh});
    Helper::addSprite(m_panel, "tt_pause", {0, hh});
    blib::Button* closeButton =
        Helper::addButton(m_panel, "bt_close", [this](blib::Ref* s) { onClickClose(s); }, {hw - 60, hh - 30});
    // Tags 1 to 4 stand for close, resume, replay and quit; they must stay distinct among the
    // panel's children for getButton() to find the right one.
    closeButton->setTag(1);
    closeButton->setScale(0.65f);
    addLabelledButton(m_panel, "bt_7", "tb_resume", kResumeTag, {0, kResumeY},
                      [this](blib::Ref* s) { onClickClose(s); });
    addLabelledButton(m_panel, "bt_6", "tb_replay", 3, {0, kReplayY},
                      [this](blib::Ref* s) { onClickReplay(s); });
    addLabelledButton(m_panel, "bt_6", "tb_quit", 4, {0, kQuitY},
                      [this](blib::Ref* s) { onClickBack2Menu(s); });

    // A selected box means switched off: onEnter() selects it when the stored value is 0, so the
    // second picture is the one for silence.
    m_music = blib::CheckBox::create("bt_opt_music", "bt_opt_music_d");
    m_music->setPosition(-kSwitchX, kSwitchY);
    m_music->addEventListener([this](blib::Ref* s, blib::CheckBox::EventType) { onClickMusic(s); });
    m_panel->addChild(m_music);
    m_sound = blib::CheckBox::create("bt_opt_sound", "bt_opt_sound_d");
    m_sound->setPosition(kSwitchX, kSwitchY);
    m_sound->addEventListener([this](blib::Ref* s, blib::CheckBox::EventType) { onClickSound(s); });
    m_panel->addChild(m_sound);
    Helper::addButton(m_panel, "bt_opt_keys", [](blib::Ref*) { PageControls::open(); }, {0, kSwitchY});
    addSliders();
    return true;
}

// Each under its switch, as on the options panel: music moves as it is dragged, a sound click is heard
// when the sound slider is let go.
void PagePause::addSliders() {
    UserData* data = UserData::getInstance();
    // Without player data the sliders start at 100; onEnter() sets them again from the stored
    // volumes.
    m_musicLevel = PageOptionSlider::create(data ? data->getMusicVolume() : 100);
    m_soundLevel = PageOptionSlider::create(data ? data->getSoundVolume() : 100);
    for (PageOptionSlider* slider : {m_musicLevel, m_soundLevel}) {
        const blib::Size s = slider->getContentSize();
        const float x = slider == m_musicLevel ? -kSwitchX : kSwitchX;
        // The position given is the slider's lower left corner, so half its size is taken off to
        // centre it under its switch. A music slider of 160 by 40 goes to -110 - 80 = -190 and
        // -238 - 20 = -258.
        slider->setPosition(x - s.width / 2, kSliderY - s.height / 2);
        m_panel->addChild(slider);
    }
    // The audio player follows every step of the drag, but the volume is stored only on release,
    // which spares a write for each small movement.
    m_musicLevel->dragsItself([](unsigned percent, bool released) {
        if (Audio* audio = Audio::getInstance()) audio->setMusicVolume(percent);
        if (UserData* d = UserData::getInstance(); d && released) d->setMusicVolume(percent);
    });
    m_soundLevel->dragsItself([](unsigned percent, bool released) {
        if (Audio* audio = Audio::getInstance()) audio->setSoundVolume(percent);
        if (!released) return;
        if (UserData* d = UserData::getInstance()) d->setSoundVolume(percent);
        // Played after the new volume is set, so the click lets the player hear the chosen level.
        Sound::play("s_click.mp3");
    });
}

blib::Button* PagePause::getButton(int tag) const {
    // Gives null when no child has the tag or the child is not a button.
    return dynamic_cast<blib::Button*>(m_panel->getChildByTag(tag));
}

void PagePause::onEnter() {
    // Paused first: the page's own animations start after it and run.
    Pages::getInstance()->pause();
    Dialog::onEnter();
    Helper::runButtonAction(getButton(kResumeTag), 1);
    // Read afresh on each entry, because the values may have changed since init(); without player
    // data the controls stay as they were.
    if (UserData* data = UserData::getInstance()) {
        m_music->setSelected(data->getMusic() == 0);
        m_sound->setSelected(data->getSound() == 0);
        m_musicLevel->setPercent(data->getMusicVolume());
        m_soundLevel->setPercent(data->getSoundVolume());
    }
}

void PagePause::onExit() {
    // Drops the confirmation listeners that askFirst() registered, which capture this page.
    Helper::unregEventListener(this, 0);
    Dialog::onExit();
}

void PagePause::close(Done done) {
    // Closing in Pages may let go of the last other reference, so the callback holds one of its
    // own until it has finished.
    blib::RefPtr<PagePause> keep(this);
    hide([keep, done = std::move(done)] {
        Pages::getInstance()->close(PAGE_PAUSE);
        if (done) done();
    });
}

void PagePause::onClickClose(blib::Ref*) {
    // The game resumes in the callback, after the page has left the screen, and not while it is
    // still moving away.
    close([] { Pages::getInstance()->resume(); });
}

bool PagePause::levelStarted() const {
    // A page without a battle counts as not started, so replay and quit then skip their questions.
    return battle && battle->started;
}

// The listeners are registered before the page hides, so they are in place when the confirmation
// opens. The page is only hidden, not closed, which lets a cancelled question bring it back with
// show().
void PagePause::askFirst(PAGE_TAG confirmation, std::function<void()> onConfirmed) {
    Helper::regEventListener(
        EVT_CONFIRMED, [onConfirmed = std::move(onConfirmed)](blib::EventCustom*) { onConfirmed(); }, this);
    Helper::regEventListener(
        EVT_CANCELLED, [this](blib::EventCustom*) { show(nullptr); }, this);
    hide([confirmation] {
        // Any tag other than PAGE_QUIT_CONFIRM opens the replay question, so a third kind of
        // confirmation needs its own branch here.
        if (confirmation == PAGE_QUIT_CONFIRM)
            Pages::getInstance()->open<QuitConfirm>(PAGE_QUIT_CONFIRM);
        else
            Pages::getInstance()->open<ReplayConfirm>(PAGE_REPLAY_CONFIRM);
    });
}

void PagePause::onClickReplay(blib::Ref* sender) {
    // Before the level has started a replay costs no life and asks nothing; the new level gets
    // false as its flag.
    if (!levelStarted()) {
        hide(nullptr);
        replay(sender, false);
        return;
    }
    UserData* data = UserData::getInstance();
    // With no lives left and the life timer at 0 the click does nothing, so the question is not
    // even asked.
    if (data && data->getLifeCur() == 0 && data->getLifeTimer() == 0) return;
    askFirst(PAGE_REPLAY_CONFIRM, [this, sender] {
        // Lives are read again on confirmation, since time has passed since the click. A life is
        // taken only while the timer is 0: 3 lives become 2, but with the timer running they stay
        // 3. The test for more than 0 keeps the count from wrapping.
        if (UserData* d = UserData::getInstance(); d && d->getLifeTimer() == 0 && d->getLifeCur() > 0) {
            d->setLifeCur(d->getLifeCur() - 1);
            Helper::fireEvent(EVT_LIVES_CHANGED);
        }
        replay(sender, true);
    });
}

void PagePause::replay(blib::Ref*, bool flag) {
    // The page is already hidden on both ways here, so the callback handed over can bring it back.
    LevelReplay::start(this, battle, flag, [this] { show(nullptr); });
}

void PagePause::onClickBack2Menu(blib::Ref* sender) {
    if (!levelStarted()) {
        back2Menu(sender);
        return;
    }
    askFirst(PAGE_QUIT_CONFIRM, [this, sender] { back2Menu(sender); });
}

void PagePause::back2Menu(blib::Ref* sender) {
    // Copied out because the callback runs after the page has been closed and should not reach
    // into its members.
    Battle* level = battle;
    close([level, sender] {
        // The game is resumed before the level is told to leave; without a level, resuming is all
        // that happens.
        Pages::getInstance()->resume();
        if (level) level->leave(sender);
    });
}

void PagePause::onClickMusic(blib::Ref*) {
    Sound::play("s_click.mp3");
    UserData* data = UserData::getInstance();
    if (!data) return;
    // The new state is the opposite of the stored one, not read from the check box: 0 becomes 1
    // and any other value becomes 0.
    const unsigned on = data->getMusic() == 0 ? 1 : 0;
    data->setMusic(on);
    if (Audio* audio = Audio::getInstance()) audio->setMusicOnOff(on != 0);
}

// The player's sound switch is the audio player's, so the click after it is heard only when sound has
// just been switched on.
void PagePause::onClickSound(blib::Ref*) {
    Audio* audio = Audio::getInstance();
    if (!audio) return;
    // Here the state comes from the audio player and is then copied to the player data, so without
    // an audio player neither is changed. If sound was on, it is switched off and 0 is stored.
    const bool on = !audio->isSoundOn();
    audio->setSoundOnOff(on);
    if (UserData* data = UserData::getInstance()) data->setSound(on ? 1 : 0);
    Sound::play("s_click.mp3");
}
