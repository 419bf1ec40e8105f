#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"

namespace blib {
class Button;
class LayerColor;
class ScrollView;
class SkeletonAnimation;
class Sprite;
}  // namespace blib
class LabelNum;
class StagePoint;

// The home map (PAGE_TAG 1): a tall scrolling map of stage points and gates, the frontier marker, the coin
// and life counters and the buttons to the meta-game pages. Built once, refreshed every time it shows.
class Home : public blib::Layer {
public:
    // The home scene: every time it has entered it opens the home page; the first time it then calls
    // `callback` once.
    static blib::Scene* scene(std::function<void()> callback);

    ~Home() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void addWayPoints();
    void updateLifeIcon();
    void flyLifeTip(std::function<void()> callback);
    void createCloud(float dt);
    void onClickStage(StagePoint* point);
    void onClickSign(blib::Ref* sender);
    void onClickItem(blib::Ref* sender);
    void onClickCDKey(blib::Ref* sender);
    void onClickOption(blib::Ref* sender);
    void onClickFriends(blib::Ref* sender);

    // "m:ss" with both parts given a leading 0 below 10 (minutes are not capped at 59).
    static std::string formatTime(unsigned seconds);
    // The position whose point the map centres on when it shows.
    unsigned scrollTargetIndex() const;

    blib::ScrollView* getScrollView() const { return m_scroll; }
    blib::SkeletonAnimation* getMarker() const { return m_marker.get(); }
    LabelNum* getCoinLabel() const { return m_coinLabel; }
    LabelNum* getLifeCountLabel() const { return m_lifeCount; }
    LabelNum* getLifeTimeLabel() const { return m_lifeTime; }
    blib::Sprite* getLifeFull() const { return m_lifeFull; }
    blib::Sprite* getLifeUnlimited() const { return m_lifeUnlimited; }
    blib::Button* getShopButton() const { return m_shopButton; }
    blib::LayerColor* getFirstTouchBlock() const { return m_firstTouchBlock; }

    static constexpr int kPointHolderTag = 9090;
    static std::vector<StagePoint*> m_stgPoints;

    unsigned lastStageId = 0;
    bool pendingNextStage = false;
    bool pendingLife = false;

private:
    void addButtons();
    void addCounters();
    void onEvent4(int closedTag);
    void onEvent17();
    void pointAtFirstStage();
    void firstHintWithoutSignIn();

    blib::ScrollView* m_scroll = nullptr;
    blib::RefPtr<blib::SkeletonAnimation> m_marker;
    LabelNum* m_coinLabel = nullptr;
    LabelNum* m_lifeCount = nullptr;
    LabelNum* m_lifeTime = nullptr;
    blib::Sprite* m_lifeFull = nullptr;
    blib::Sprite* m_lifeUnlimited = nullptr;
    blib::Sprite* m_lifeIcon = nullptr;
    blib::Button* m_shopButton = nullptr;
    blib::LayerColor* m_firstTouchBlock = nullptr;
    blib::Node* m_cloudIdle = nullptr;
};
