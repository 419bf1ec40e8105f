#pragma once
#include "engine/render/LayerColor.h"

namespace blib {
class Node;
class Ref;
}  // namespace blib

// The hidden test panel (PAGE_TAG 24) that changes progress and coins directly. It exists only when the
// `debug_page` setting is true: otherwise init() fails and the registry opens nothing.
class PageDebug : public blib::LayerColor {
public:
    static constexpr unsigned kCoinStep = 10000;
    static constexpr unsigned kFirstGateStage = 19;

    bool init() override;
    void onEnter() override;

    void close(blib::Ref* button);
    void clickAddCoin(blib::Ref* button);
    void clickMinusCoin(blib::Ref* button);
    void clickResetAll(blib::Ref* button);
    void clickUnlockAll(blib::Ref* button);
    void resetAllStage(bool unlock);
    void testUnlockStage(blib::Ref* button);

    blib::Node* getPanel() const { return m_panel; }
    blib::Node* getFrame() const { return m_frame; }
    blib::Vec2 restingPosition() const;

private:
    // The home page (tag 1), when it is registered, lays its points out again from the player data.
    static void rebuildHomeMap();

    blib::Node* m_panel = nullptr;
    blib::Node* m_frame = nullptr;
};
