#include "game/app/BubbleGallery.h"

#include <cjson/cJSON.h>

#include <string>

#include "engine/core/Director.h"
#include "engine/render/LayerColor.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/Dump.h"
#include "game/board/BLIB.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

namespace {
constexpr float kBoardWidth = 616;
constexpr float kPitch = 100;    // between bubbles of a row
constexpr float kRowStep = 125;  // between rows
constexpr int kPerRow = 6;
constexpr int kCaptionStyle = 2;
}  // namespace

BubbleGallery* BubbleGallery::create() {
    auto* s = new BubbleGallery();
    s->init();
    s->autorelease();
    return s;
}

bool BubbleGallery::init() {
    blib::Scene::init();
    setSceneName("bubbles");
    if (Helper::e_2_frames.empty()) Helper::initFightBlibEffFrames();

    const blib::Size win = blib::Director::getInstance()->getWinSize();
    addChild(blib::LayerColor::create({34, 58, 94, 255}, win.width, win.height), -1);
    m_board = blib::Node::create();
    m_board->setContentSize({kBoardWidth, win.height});
    m_board->setPosition((win.width - kBoardWidth) / 2, 0);
    addChild(m_board);

    // Value codes 1 to 19, six to a row, captioned with their code. 6 and 13 show as they come out of a
    // definition: a random colour, the changer with its mark.
    float top = win.height - 90;
    for (int v = 1; v <= 19; ++v) {
        int i = v - 1;
        blib::Vec2 pos(58 + kPitch * static_cast<float>(i % kPerRow),
                       top - kRowStep * static_cast<float>(i / kPerRow));
        addBubble(static_cast<uint32_t>(v), 0, pos, v);
    }
    // Buffs 1 to 6 (chain apart) on colour bubbles, captioned with the buff number.
    float buffRow = top - kRowStep * 4;
    int slot = 0;
    for (uint32_t b = 1; b <= 6; ++b) {
        if (b == BUFF_CHAIN) continue;
        blib::Vec2 pos(58 + kPitch * static_cast<float>(slot++), buffRow);
        addBubble(1 + (b - 1) % 5, b, pos, static_cast<int>(b));
    }
    // The chain reaches the walls of the board from wherever it stands.
    addBubble(2, BUFF_CHAIN, {kBoardWidth * 0.4f, buffRow - kRowStep}, BUFF_CHAIN);
    return true;
}

BLIB* BubbleGallery::addBubble(uint32_t value, uint32_t buff, blib::Vec2 pos, int caption) {
    BLIB* b = BLIB::create(static_cast<uint16_t>(m_shown.size()), {0, value, 0, 0, buff});
    b->setPosition(pos);
    m_board->addChild(b);
    b->setBuff(buff);
    Helper::addLabelNum(m_board, std::to_string(caption), {pos.x, pos.y - 46}, kCaptionStyle, false);
    m_shown.push_back(b);
    return b;
}

void BubbleGallery::onEnter() {
    blib::Scene::onEnter();
    Dump::setProvider("bubbles", [this] {
        cJSON* d = cJSON_CreateObject();
        cJSON* values = cJSON_AddArrayToObject(d, "values");
        cJSON* buffs = cJSON_AddArrayToObject(d, "buffs");
        for (BLIB* b : m_shown) {
            cJSON_AddItemToArray(values, cJSON_CreateNumber(b->value));
            cJSON_AddItemToArray(buffs, cJSON_CreateNumber(b->buff));
        }
        cJSON_AddNumberToObject(d, "count", static_cast<double>(m_shown.size()));
        cJSON_AddBoolToObject(d, "sheet_loaded",
                              blib::SpriteFrameCache::getInstance()->getSpriteFrameByName("p.1") != nullptr);
        return d;
    });
}

void BubbleGallery::onExit() {
    Dump::removeProvider("bubbles");
    blib::Scene::onExit();
}
