#pragma once
#include <vector>

#include "engine/core/Scene.h"

class BLIB;

// Every bubble value code and every buff side by side on the real game sheets, for eyes and screenshot
// checks (`blib --test-scene bubbles`). Its "bubbles" dump key lists what it shows.
class BubbleGallery final : public blib::Scene {
public:
    static BubbleGallery* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

private:
    BubbleGallery() = default;
    BLIB* addBubble(uint32_t value, uint32_t buff, blib::Vec2 pos, int caption);

    blib::Node* m_board = nullptr;  // 616 wide, like the level's board, so that chains reach its walls
    std::vector<BLIB*> m_shown;
};
