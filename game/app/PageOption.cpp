#include "game/app/PageOption.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "game/app/Audio.h"
#include "game/app/PageControls.h"
#include "game/app/PageOptionSlider.h"
#include "game/app/PageSettings.h"
#include "game/progress/UserData.h"
#include "game/services/Sound.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"

PageOption* PageOption::s_instance = nullptr;

namespace {
constexpr uint8_t kVeilOpacity = 200;
constexpr float kOpenScale = 2.0f;

// Bottom-left corners of the sliders, to the right of the switch each belongs to: level with its centre
// and clear of the next control along the fan.
constexpr blib::Vec2 kMusicSliderAt{96, 256};
constexpr blib::Vec2 kSoundSliderAt{251, 191};
// In the fan picture's own units (it is shown at twice its size): 81 from its corner, at 27.5 and 62.5
// degrees.
constexpr blib::Vec2 kKeysAt{71.5f, 37.2f};
constexpr blib::Vec2 kMoreAt{37.2f, 71.5f};
}  // namespace

PageOption* PageOption::create() {
    auto* p = new PageOption();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool PageOption::init() {
    if (!blib::Node::init()) return false;
    addBlockLayer();
    m_background = Helper::addSprite(this, "bg_opt", {0, 0}, {0, 0});

    m_music = blib::CheckBox::create("bt_opt_music", "bt_opt_music_d");
    m_music->addEventListener([this](blib::Ref* s, blib::CheckBox::EventType) { onClickMusic(s); });
    m_sound = blib::CheckBox::create("bt_opt_sound", "bt_opt_sound_d");
    m_sound->addEventListener([this](blib::Ref* s, blib::CheckBox::EventType) { onClickSound(s); });
    m_back = blib::Button::create("bt_opt_back");
    m_back->addClickEventListener([this](blib::Ref* s) { onClickBack(s); });
    blib::Node* controls[3] = {m_music, m_sound, m_back};
    for (int i = 0; i < 3; ++i) {
        controls[i]->setCascadeOpacityEnabled(true);
        controls[i]->setPosition(m_targets[i]);
        addChild(controls[i]);
    }
    addSliders();
    syncSwitches();
    // The controls panel's button sits inside the fan and grows and folds with its background.
    m_background->setCascadeOpacityEnabled(true);
    // Both on the fan's inner ring, either side of its diagonal as the outer three are spread, so that the
    // settings button keeps clear of the screen's edge.
    Helper::addButton(m_background, "bt_opt_keys", [](blib::Ref*) { PageControls::open(); }, kKeysAt)->setScale(0.5f);
    Helper::addButton(m_background, "bt_opt_more", [](blib::Ref*) { PageSettings::open(); }, kMoreAt)->setScale(0.5f);
    return true;
}

void PageOption::addSliders() {
    UserData* data = UserData::getInstance();
    m_musicLevel = PageOptionSlider::create(data->getMusicVolume());
    m_soundLevel = PageOptionSlider::create(data->getSoundVolume());
    m_musicLevel->setPosition(kMusicSliderAt);
    m_soundLevel->setPosition(kSoundSliderAt);
    addChild(m_musicLevel);
    addChild(m_soundLevel);
}

void PageOption::drag(blib::Touch* touch) {
    const unsigned percent = m_dragging->percentAt(touch->getLocation());
    m_dragging->setPercent(percent);
    if (m_dragging == m_musicLevel)
        Audio::getInstance()->setMusicVolume(percent);
    else
        Audio::getInstance()->setSoundVolume(percent);
}

void PageOption::endDrag(blib::Touch* touch) {
    drag(touch);
    const unsigned percent = m_dragging->getPercent();
    UserData* data = UserData::getInstance();
    if (m_dragging == m_musicLevel) {
        data->setMusicVolume(percent);
    } else {
        data->setSoundVolume(percent);
        Sound::play("s_click.mp3");
    }
    m_dragging = nullptr;
}

// Its own veil rather than the shared block layer: that one claims touches its own way and would take
// its listener back each time it enters.
void PageOption::addBlockLayer() {
    m_block = blib::LayerColor::create(blib::Color4B{0, 0, 0, 0});
    addChild(m_block);
    m_touch = blib::EventListenerTouchOneByOne::create();
    m_touch->setSwallowTouches(true);
    m_touch->onTouchBegan = [this](blib::Touch* touch, void*) {
        for (PageOptionSlider* slider : {m_musicLevel, m_soundLevel})
            if (slider && slider->getOpacity() > 0 && slider->grabs(touch->getLocation())) m_dragging = slider;
        if (m_dragging) drag(touch);
        return true;
    };
    m_touch->onTouchMoved = [this](blib::Touch* touch, void*) {
        if (m_dragging) drag(touch);
    };
    m_touch->onTouchCancelled = [this](blib::Touch* touch, void*) {
        if (m_dragging) endDrag(touch);
    };
    m_touch->onTouchEnded = [this](blib::Touch* touch, void*) {
        if (m_dragging) {
            endDrag(touch);
            return;
        }
        // The panel claims every touch, so the options button it grows from would never hear a second tap;
        // a tap ending on that button folds the panel, as the button's own handler would.
        if (const blib::Node* button = getParent()) {
            const blib::Vec2 on = button->convertToNodeSpace(touch->getLocation());
            const blib::Size b = button->getContentSize();
            if (blib::Rect{0, 0, b.width, b.height}.containsPoint(on)) {
                close(destoryInstance);
                return;
            }
        }
        const blib::Vec2 at = convertToNodeSpace(touch->getLocation());
        const blib::Size s = m_background->getContentSize();
        const blib::Rect inside{0, 0, 2 * s.width, 2 * s.height};
        if (!inside.containsPoint(at)) close(destoryInstance);
    };
}

void PageOption::syncSwitches() {
    UserData* data = UserData::getInstance();
    m_music->setSelected(data->getMusic() == 0);
    m_sound->setSelected(data->getSound() == 0);
    if (m_musicLevel) m_musicLevel->setPercent(data->getMusicVolume());
    if (m_soundLevel) m_soundLevel->setPercent(data->getSoundVolume());
}

void PageOption::onEnter() {
    using namespace blib;
    Node::onEnter();
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!m_touch->isRegistered()) dispatcher->addEventListenerWithSceneGraphPriority(m_touch.get(), m_block);
    syncSwitches();
    m_block->runAction(FadeTo::create(0.2f, kVeilOpacity));
    m_background->setScale(0.001f);
    m_background->setOpacity(0);
    m_background->runAction(Spawn::create({FadeIn::create(0.3f), ScaleTo::create(0.2f, kOpenScale)}));
    Node* controls[3] = {m_music, m_sound, m_back};
    for (int i = 0; i < 3; ++i) {
        controls[i]->setPosition(0, 0);
        controls[i]->setOpacity(0);
        controls[i]->runAction(Spawn::create({FadeIn::create(0.3f), MoveTo::create(0.2f, m_targets[i])}));
    }
    // The sliders wait where they rest and fade in once their switches have come out.
    for (Node* slider : {static_cast<Node*>(m_musicLevel), static_cast<Node*>(m_soundLevel)}) {
        slider->setOpacity(0);
        slider->runAction(Sequence::create({DelayTime::create(0.15f), FadeIn::create(0.2f)}));
    }
}

void PageOption::fold(blib::Node* control, const std::function<void()>& done) {
    using namespace blib;
    control->stopAllActions();
    control->setOpacity(0);
    FiniteTimeAction* move = Spawn::create({FadeOut::create(0.2f), MoveTo::create(0.2f, {0, 0})});
    if (!done) {
        control->runAction(move);
        return;
    }
    control->runAction(Sequence::create({move, CallFunc::create([done] { done(); })}));
}

void PageOption::close(std::function<void()> done) {
    using namespace blib;
    m_block->runAction(FadeTo::create(0.2f, kVeilOpacity));
    m_background->stopAllActions();
    m_background->runAction(Spawn::create({FadeOut::create(0.2f), ScaleTo::create(0.2f, 0.01f)}));
    m_dragging = nullptr;
    for (Node* slider : {static_cast<Node*>(m_musicLevel), static_cast<Node*>(m_soundLevel)}) {
        slider->stopAllActions();
        slider->runAction(FadeOut::create(0.1f));
    }
    fold(m_music, nullptr);
    fold(m_sound, nullptr);
    fold(m_back, done ? done : [] {});
}

void PageOption::destoryInstance() {
    if (!s_instance) return;
    PageOption* panel = s_instance;
    s_instance = nullptr;
    panel->removeFromParent();
}

void PageOption::toggleOn(blib::Node* optionsButton) {
    if (!s_instance) s_instance = create();
    if (!s_instance || !optionsButton) return;
    if (s_instance->getParent() == optionsButton) {
        s_instance->close(destoryInstance);
        return;
    }
    s_instance->setPosition(0, 0);
    optionsButton->addChild(s_instance, kZOrder);
}

void PageOption::onClickMusic(blib::Ref*) {
    Sound::play("s_click.mp3");
    UserData* data = UserData::getInstance();
    const unsigned on = data->getMusic() == 0 ? 1 : 0;
    data->setMusic(on);
    Audio::getInstance()->setMusicOnOff(on != 0);
}

// The player's sound switch is the audio player's, so the click after it is heard only when sound has
// just been switched on.
void PageOption::onClickSound(blib::Ref*) {
    Audio* audio = Audio::getInstance();
    const bool on = !audio->isSoundOn();
    audio->setSoundOnOff(on);
    UserData::getInstance()->setSound(on ? 1 : 0);
    Sound::play("s_click.mp3");
}

void PageOption::onClickBack(blib::Ref*) {
    using namespace blib;
    Sound::play("s_click.mp3");
    Director* director = Director::getInstance();
    Node* top = Helper::getNotificationNode();
    SkeletonAnimation* cloud = Helper::addSpine("e_cloud.json", "e_cloud.atlas", top);
    Helper::enterNotificationNode();
    const Size win = director->getWinSize();
    director->getEventDispatcher()->setEnabled(false);
    // Without the cloud the way back still has to happen, and input must come back.
    if (!cloud) {
        destoryInstance();
        Pages::getInstance()->backScene(true);
        director->getEventDispatcher()->setEnabled(true);
        return;
    }
    cloud->setPosition(win.width / 2, win.height / 2);
    cloud->setVisible(true);
    cloud->setName("cloudSpine");
    cloud->setTimeScale(1);
    TrackEntry* open = cloud->setAnimation(0, "open", false);
    cloud->setTrackCompleteListener(open, [cloud](TrackEntry*) {
        destoryInstance();
        Pages::getInstance()->backScene(true);
        TrackEntry* closing = cloud->setAnimation(0, "close", false);
        auto finish = [cloud](TrackEntry*) {
            Director::getInstance()->getEventDispatcher()->setEnabled(true);
            cloud->removeFromParent();
        };
        if (closing)
            cloud->setTrackCompleteListener(closing, finish);
        else
            finish(nullptr);
    });
}
