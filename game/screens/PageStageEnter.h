#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/RefPtr.h"
#include "game/progress/UserData.h"
#include "game/ui/Dialog.h"

namespace blib {
class Button;
class Node;
class Ref;
class SkeletonAnimation;
class Sprite;
}  // namespace blib
class Battle;
class LabelNum;

// The dialog between the home map and a level (PAGE_TAG 3): the stage's number, mode, stars and best score,
// up to three pre-level items (bought with coins when not owned, unlocked first when the stage offers them
// locked), and "go", which spends one life and carries the player into the level behind the cloud
// transition. It stays registered while the level runs so that the level can read the chosen items.
class PageStageEnter final : public Dialog {
public:
    static constexpr int kItems = 3;  // "Line", "Board", "Cover"

    ~PageStageEnter() override;
    bool init() override;

    void setStage(int stageId);
    void itemSelecting(blib::Ref* button);
    void itemUnlock(blib::Ref* button);
    bool checkCoin() const;
    void enter(blib::Ref* button);
    void showLifeTip(const std::string& text, std::function<void()> callback);
    static bool isShowNum(UserData::ItemType type);
    using Dialog::close;
    void close(Done done) override;
    void onClickClose(blib::Ref* sender);

    void onEnter() override;
    void onExit() override;

    // Whether a stage offers item `i` locked to this player.
    static bool isItemLocked(int stageId, int i);
    int getStageId() const { return m_stageId; }
    const std::vector<bool>& getItemSelection() const { return m_selection; }
    blib::Button* getGoButton() const { return m_go; }
    blib::Button* getItemButton(int i) const { return m_slots[i].button; }
    blib::Node* getStarHolder() const { return m_starHolder; }
    LabelNum* getBestLabel() const { return m_best; }
    blib::Sprite* getModeTitle() const { return m_modeTitle; }
    // The parts of one item slot, for the checks that read what the player sees.
    struct Slot {
        blib::Button* button = nullptr;
        blib::Sprite* icon = nullptr;
        blib::Sprite* tick = nullptr;
        blib::Sprite* chosen = nullptr;
        blib::Sprite* coin = nullptr;
        LabelNum* price = nullptr;
        blib::Sprite* badge = nullptr;
        LabelNum* badgeLabel = nullptr;
        blib::SkeletonAnimation* bombSp = nullptr;
        blib::SkeletonAnimation* blibSp = nullptr;
        blib::SkeletonAnimation* lockSp = nullptr;
    };
    const Slot& getSlot(int i) const { return m_slots[i]; }
    // A level start is under way (from "go" until the cloud has opened over the level).
    bool isEntering() const { return m_entering; }

private:
    using Dialog::init;
    void buildItems();
    void updateBadges();
    void showPrice(int i);
    void onItemUnlocked(int i);
    bool haveLife() const;
    void buyChosenItems();
    void leaveForLevel();
    void buildStage(blib::SkeletonAnimation* cloud);
    void onStageBuilt(class Stage* stage, blib::SkeletonAnimation* cloud);
    void onCloudClosed(blib::SkeletonAnimation* cloud);
    void finishEntering();

    int m_stageId = 0;
    std::vector<bool> m_selection;
    std::array<Slot, kItems> m_slots{};
    LabelNum* m_best = nullptr;
    LabelNum* m_stageLbl = nullptr;
    blib::Sprite* m_modeTitle = nullptr;
    blib::Node* m_starHolder = nullptr;
    blib::SkeletonAnimation* m_modeSpine = nullptr;
    blib::Button* m_go = nullptr;
    blib::RefPtr<blib::Node> m_enterBlock;  // keeps every touch off the dialog while a level start runs
    bool m_entering = false;
    int m_enterOwner = 0;  // owner of the start's event listener, which outlives the dialog's own
};
