#include <gtest/gtest.h>

#include "engine/render/LayerColor.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "game/app/PageOption.h"
#include "game/app/PageOptionSlider.h"
#include "game/app/PageQuitGame.h"
#include "tests/screens/dialogs/DialogsFixture.h"

// The options panel on a stand-in for the home map's options button, in the bottom-left corner.
class OptionTest : public DialogsFixture {
protected:
    void SetUp() override {
        DialogsFixture::SetUp();
        if (IsSkipped()) return;
        button = blib::Node::create();
        scene->addChild(button);
    }
    void TearDown() override {
        PageOption::destoryInstance();
        DialogsFixture::TearDown();
    }
    PageOption* openPanel() {
        PageOption::toggleOn(button);
        frames(30);
        return PageOption::s_instance;
    }
    size_t soundsStarted() const { return Audio::getInstance()->getSoundIds().size(); }

    blib::Node* button = nullptr;
};

TEST_F(OptionTest, MusicSwitchFromOff) {
    data()->setMusic(0);
    Audio::getInstance()->applyStoredSwitches();
    PageOption* panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getParent(), button);
    EXPECT_EQ(panel->getLocalZOrder(), 99);
    EXPECT_TRUE(panel->getMusicSwitch()->isSelected()) << "the mark shows music off";
    tap({50, 270});
    EXPECT_FALSE(panel->getMusicSwitch()->isSelected());
    EXPECT_EQ(data()->getMusic(), 1u);
    EXPECT_TRUE(Audio::getInstance()->isMusicOn());
    tap({50, 270});
    EXPECT_EQ(data()->getMusic(), 0u);
    EXPECT_FALSE(Audio::getInstance()->isMusicOn());
}

TEST_F(OptionTest, TheClickIsHeardOnlyWhenSoundComesOn) {
    data()->setSound(0);
    Audio::getInstance()->applyStoredSwitches();
    PageOption* panel = openPanel();
    EXPECT_TRUE(panel->getSoundSwitch()->isSelected());
    tap({205, 205});
    EXPECT_TRUE(Audio::getInstance()->isSoundOn());
    EXPECT_EQ(data()->getSound(), 1u);
    EXPECT_FALSE(panel->getSoundSwitch()->isSelected());
    ASSERT_EQ(soundsStarted(), 1u) << "the click after switching on";
    tap({205, 205});
    EXPECT_FALSE(Audio::getInstance()->isSoundOn());
    EXPECT_EQ(data()->getSound(), 0u);
    EXPECT_EQ(soundsStarted(), 0u) << "no click once sound is off";
    // Saved: a new store reads the same values.
    UserData::destory_instance();
    UserData::create_instance()->loadAll();
    EXPECT_EQ(data()->getSound(), 0u);
}

// The background fans out of the corner under all three controls: a touch that ends anywhere on one of
// them is inside the panel (the background is shown at scale 2), never a fold.
TEST_F(OptionTest, TheBackgroundHoldsTheThreeControls) {
    PageOption* panel = openPanel();
    const blib::Size bg = panel->getBackground()->getContentSize();
    const blib::Rect inside{0, 0, 2 * bg.width, 2 * bg.height};
    for (blib::Node* control : std::initializer_list<blib::Node*>{panel->getMusicSwitch(), panel->getSoundSwitch(),
                                                                  panel->getBackButton()}) {
        const blib::Rect box = control->getBoundingBox();
        EXPECT_TRUE(inside.containsPoint({box.getMinX(), box.getMinY()}) &&
                    inside.containsPoint({box.getMaxX(), box.getMaxY()}))
            << "a control at " << control->getPositionX() << "," << control->getPositionY() << " sticks out";
    }
}

TEST_F(OptionTest, ATouchOutsideFoldsThePanelAway) {
    PageOption* panel = openPanel();
    const blib::Size bg = panel->getBackground()->getContentSize();
    ASSERT_GT(bg.width, 60);
    // On the background, off every button: the panel stays.
    tap({bg.width * 1.6f, bg.height * 1.6f});
    frames(20);
    EXPECT_EQ(PageOption::s_instance, panel);
    // Anywhere else on the window: the fold runs, then the panel is gone.
    tap({600, 900});
    EXPECT_EQ(PageOption::s_instance, panel) << "still folding";
    frames(20);
    EXPECT_EQ(PageOption::s_instance, nullptr);
    EXPECT_EQ(button->getChildrenCount(), 0u);

    // The next tap of the options button builds a new panel from the store.
    data()->setMusic(0);
    PageOption* again = openPanel();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->getMusicSwitch()->isSelected());
    // Tapping the options button again folds it.
    PageOption::toggleOn(button);
    frames(20);
    EXPECT_EQ(PageOption::s_instance, nullptr);
}

TEST_F(OptionTest, BackGoesToTheStartSceneBehindTheCloud) {
    blib::Scene* home = blib::Scene::create();
    Pages::getInstance()->pushScene(home);
    frames(2);
    button = blib::Node::create();
    home->addChild(button);
    openPanel();
    tap({270, 50});
    auto* dispatcher = director->getEventDispatcher();
    EXPECT_FALSE(dispatcher->isEnabled()) << "no input while the cloud plays";
    blib::Node* cloud = director->getNotificationNode()->getChildByName("cloudSpine");
    ASSERT_TRUE(cloud);
    ASSERT_TRUE(framesUntil([&] { return PageOption::s_instance == nullptr; }, 180));
    frames(2);
    EXPECT_EQ(director->getRunningScene(), scene) << "the start scene shows when the cloud has closed";
    ASSERT_TRUE(framesUntil([&] { return dispatcher->isEnabled(); }, 180));
    EXPECT_FALSE(director->getNotificationNode()->getChildByName("cloudSpine"));
}

TEST_F(OptionTest, TheQuitPage) {
    blib::Node* start = blib::Layer::create();
    scene->addChild(start);
    PageQuitGame* quit = PageQuitGame::showOn(start);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->getPosition(), blib::Vec2(320, 480));
    const size_t children = start->getChildrenCount();
    quit->onClickNo(nullptr);
    EXPECT_EQ(start->getChildrenCount(), children - 1);
    EXPECT_FALSE(director->isEnding());
    quit = PageQuitGame::showOn(start);
    frames(1);
    tap({320 + 120, 480 - 70});
    EXPECT_TRUE(director->isEnding()) << "confirm ends the loop; the process then exits with 0";
}

TEST_F(OptionTest, ASecondTapOnTheOptionsButtonFoldsThePanel) {
    // The button as the map has it: a picture in the corner that the open panel covers.
    button->setContentSize({80, 80});
    PageOption* panel = openPanel();
    ASSERT_TRUE(panel);
    tap(button->convertToWorldSpace({40, 40}));
    EXPECT_EQ(PageOption::s_instance, panel) << "still folding";
    frames(20);
    EXPECT_EQ(PageOption::s_instance, nullptr);
    EXPECT_EQ(button->getChildrenCount(), 0u);
}

// The sliders beside the switches: a drag changes the level as it goes and stores it when it lifts,
// without folding the panel; a new panel shows what was stored.
TEST_F(OptionTest, VolumeSlidersFollowTheDragAndAreKept) {
    PageOption* panel = openPanel();
    PageOptionSlider* music = panel->getMusicSlider();
    PageOptionSlider* sound = panel->getSoundSlider();
    ASSERT_TRUE(music && sound);
    EXPECT_EQ(music->getPercent(), 100u);
    const blib::Size size = music->getContentSize();
    auto at = [](PageOptionSlider* s, float x) { return s->convertToWorldSpace({x, s->getContentSize().height / 2}); };
    auto* d = director->getEventDispatcher();

    d->dispatchTouchBegan(1, at(music, 0));
    frames(1);
    EXPECT_EQ(Audio::getInstance()->getMusicVolume(), 0u) << "heard while dragging";
    EXPECT_EQ(data()->getMusicVolume(), 100u) << "stored only when the finger lifts";
    d->dispatchTouchMoved(1, at(music, size.width + 60));
    EXPECT_EQ(music->getPercent(), 100u) << "past the end is full";
    d->dispatchTouchMoved(1, at(music, size.width / 2));
    d->dispatchTouchEnded(1, at(music, size.width / 2));
    frames(30);
    EXPECT_EQ(music->getPercent(), 50u);
    EXPECT_EQ(data()->getMusicVolume(), 50u);
    EXPECT_EQ(Audio::getInstance()->getMusicVolume(), 50u);
    EXPECT_EQ(PageOption::s_instance, panel) << "a drag is no touch outside";
    EXPECT_EQ(soundsStarted(), 0u) << "the music's level needs no click";

    // A drag that ends off the track still sets the level it ended on; the click lets it be heard.
    d->dispatchTouchBegan(1, at(sound, size.width / 2));
    d->dispatchTouchEnded(1, at(sound, -200));
    frames(1);
    EXPECT_EQ(data()->getSoundVolume(), 0u);
    EXPECT_EQ(Audio::getInstance()->getSoundVolume(), 0u);
    EXPECT_EQ(soundsStarted(), 1u);
    EXPECT_EQ(PageOption::s_instance, panel);

    PageOption::toggleOn(button);
    frames(20);
    ASSERT_EQ(PageOption::s_instance, nullptr);
    UserData::destory_instance();
    UserData::create_instance()->loadAll();
    PageOption* again = openPanel();
    EXPECT_EQ(again->getMusicSlider()->getPercent(), 50u);
    EXPECT_EQ(again->getSoundSlider()->getPercent(), 0u);
}
