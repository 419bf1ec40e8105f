/*
 * Gives a stage test loaded tables and a live tutorial manager, then listens for six events and
 * appends each one heard to a list as "id:value". Tests empty that list before an action and count
 * entries after it, so an expected "9:0" has to match both the event id and its value.
 */
#pragma once
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"
#include "game/screens/ItemProto.h"
#include "game/screens/PageItem.h"
#include "game/screens/TutorialMgr.h"
#include "game/ui/LabelNum.h"
#include "tests/screens/ScreenFixture.h"

// The screen fixture with the map, the stages and the item table as built, the tutorial manager, and a
// record of the event-bus events the stage pages fire.
class StageFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // A skip in the base SetUp() only leaves that function, so it is asked for again here
        // before anything is built.
        if (IsSkipped()) return;
        TutorialMgr::create_instance();
        crePosTbl();
        Stage::loadAllStagePoints();
        Stage::loadAllStageProto();
        s_itemProtos.clear();
        PageItem::loadAllItemProto();
        for (int id : {EVT_COINS_CHANGED, EVT_ITEMS_CHANGED, EVT_ITEM_BOUGHT_IN_BATTLE, EVT_ITEM_UNLOCKED,
                       EVT_LIVES_CHANGED, EVT_CLOUD_DONE})
            Helper::regEventListener(id, [this, id](blib::EventCustom* e) {
                events.push_back(std::to_string(id) + ":" + std::to_string(eventValue(e->getUserData())));
            }, this);
    }
    void TearDown() override {
        // The listeners capture this fixture, so they go before the base class takes the rest
        // down.
        Helper::unregEventListener(this, 0);
        ScreenFixture::TearDown();
    }
    void tearDownServices() override { TutorialMgr::destory_instance(); }
    int count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }

    std::vector<std::string> events;
};
