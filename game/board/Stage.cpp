#include "game/app/Replay.h"
#include "game/board/Stage.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/platform/Random.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/ui/Helper.h"

namespace {
constexpr float kRowInterval = 0.1f;  // seconds between two rows of the opening build
constexpr int kEventStageReady = 11;

bool isColour(uint32_t v) { return isColourValue(v); }
FirstRowType rowType(const STAGE_PROTO& p) {
    return static_cast<FirstRowType>(p.firstRowType);
}
}  // namespace

bool Stage::isPlayable(uint16_t index) {
    // The loader refuses a file without a bubble, so only an entry it left empty has no rows.
    return index != 0 && index < s_stageProtos.size() && !s_stageProtos[index].rows.empty();
}

Stage* Stage::create(uint16_t index) {
    if (!isPlayable(index)) return nullptr;
    Replay::onStageCreated(index);
    return new Stage(s_stageProtos[index]);
}

Stage::Stage(const STAGE_PROTO& p) : proto(p), colors{1, 2, 3, 4, 5} {
    colorRefs.fill(0);
    initWithProto();
}

Stage::~Stage() {
    if (m_builder) m_builder->removeFromParent();
    // The launcher bubbles the level never put on screen are still the model's own.
    for (BLIB* b : waitBlibs) b->release();
    for (BLIB* b : readyBlibs)
        if (!b->getParent()) b->release();
}

void Stage::initWithProto() {
    if (proto.shuffleColor != 0) {
        // k and 4 - k name the same pair, so colour 3 stays and each outer pair ends swapped or not.
        for (int i = 0; i < 5; ++i) {
            int k = blib::Random::intRange(0, 4);
            std::swap(colors[k], colors[4 - k]);
        }
    }
    switch (proto.mode) {
        case MODE_SAVING:
            rescueLeft = static_cast<uint8_t>(proto.goal);
            rescued = 0;
            break;
        case MODE_TOPING:
            topCount = static_cast<uint8_t>(proto.goal);
            break;
        case MODE_TIMING:
        case MODE_DOWNING:
            // Empty cells are counted here and taken off again as row 0 is built.
            topCount = proto.rows.empty() ? 0 : static_cast<uint8_t>(proto.rows[0].size());
            break;
        default:
            break;
    }

    blib::Scene* scene = blib::Director::getInstance()->getRunningScene();
    if (!scene) {
        for (size_t r = 0; r < proto.rows.size(); ++r) createRow(r);
        finishBuilding();
        return;
    }
    std::vector<blib::FiniteTimeAction*> steps;
    for (size_t r = 0; r < proto.rows.size(); ++r) {
        steps.push_back(blib::CallFunc::create([this, r] { createRow(r); }));
        steps.push_back(blib::DelayTime::create(kRowInterval));
    }
    steps.push_back(blib::CallFunc::create([this] {
        blib::RefPtr<blib::Node> builder = std::exchange(m_builder, nullptr);
        finishBuilding();
        builder->removeFromParent();
    }));
    m_builder = blib::Node::create();
    scene->addChild(m_builder.get());
    m_builder->setPosition(0, 0);
    m_builder->runAction(blib::Sequence::create(steps));
}

void Stage::createRow(size_t r) {
    std::vector<BLIB*> cells;
    for (const BLIB_PROTO& def : proto.rows[r]) {
        if (def.value == 0) {
            cells.push_back(nullptr);
            // Only the modes that counted row 0's definitions take its empty cells off again; in the top-row
            // mode the count is the goal, and a gap is no top bubble cleared.
            if (grid.empty() && (proto.mode == MODE_TIMING || proto.mode == MODE_DOWNING)) countDown(topCount);
            continue;
        }
        BLIB* bubble = BLIB::create(static_cast<uint16_t>(nextBlibId++), def);
        bubble->retain();
        // Cells are filled by position in the row; the bubble must name the cell it sits in.
        bubble->row = static_cast<uint16_t>(grid.size());
        bubble->col = static_cast<uint8_t>(cells.size());
        blibs.emplace(bubble->id, bubble);
        if (isColour(def.value)) bubble->setValue(colors[def.value - 1]);
        ++colorRefs[bubble->value];
        if (def.value == VALUE_CHANGER) changeIds.insert(bubble->id);
        if (isWheelValue(def.value)) rollIds.insert(bubble->id);
        if (def.buff == BUFF_ANCHOR) anchorIds.insert(bubble->id);
        cells.push_back(bubble);
    }
    // A short definition still gives a full row, so that every column up to getMaxCol can be asked for.
    size_t width = getMaxCol(static_cast<uint32_t>(grid.size()), rowType(proto)) + 1;
    if (cells.size() < width) cells.resize(width, nullptr);
    grid.push_back(std::move(cells));
}

void Stage::finishBuilding() {
    for (const BLIB_PROTO& def : proto.sendProtos) {
        BLIB* bubble =
            proto.randomSend != 0 ? randomBlib() : BLIB::create(static_cast<uint16_t>(nextBlibId++), def);
        if (isColour(bubble->value)) bubble->setValue(colors[bubble->value - 1]);
        bubble->retain();
        waitBlibs.push_back(bubble);
    }
    size_t n = proto.sendProtos.empty() ? 2 : proto.sendProtos.size();
    for (size_t i = 0; i < std::min<size_t>(n, 2); ++i)
        if (BLIB* bubble = getNxtWaitBlib()) readyBlibs.push_back(bubble);
    Helper::fireEvent(kEventStageReady, nullptr);
}

void Stage::addRow(uint16_t row) {
    while (grid.size() <= row) {
        auto r = static_cast<uint32_t>(grid.size());
        grid.emplace_back(getMaxCol(r, rowType(proto)) + 1, nullptr);
    }
}

void Stage::addBlib(uint16_t row, uint16_t col, BLIB* bubble) {
    addRow(row);
    assert(col < grid[row].size() && "addBlib: the column lies outside the row");
    if (row == 0) ++topCount;
    bubble->row = row;
    bubble->col = static_cast<uint8_t>(col);
    grid[row][col] = bubble;
    blibs.emplace(bubble->id, bubble);
    ++colorRefs[bubble->value];
}

BLIB* Stage::getBlib(uint16_t id) const {
    auto found = blibs.find(id);
    return found == blibs.end() ? nullptr : found->second;
}

void Stage::dropColorRef(uint8_t value) {
    if (value < colorRefs.size() && colorRefs[value] > 0) --colorRefs[value];
}

void Stage::clearByList(const std::vector<BLIB*>& list) {
    for (BLIB* b : list) {
        if (b->body) b->body->setTag(BLIB::TAG_CLEARED);
        dropColorRef(b->value);
        // Bubbles held in a bin carry a row off the board.
        if (b->row < grid.size() && b->col < grid[b->row].size()) grid[b->row][b->col] = nullptr;
        if (proto.mode == MODE_SAVING && b->value == VALUE_RESCUE) countDown(rescueLeft);
        if (b->row == 0) countDown(topCount);
        if (b->proto.value == VALUE_CHANGER) changeIds.erase(b->id);
        if (isWheelValue(b->proto.value)) rollIds.erase(b->id);
        if (b->buff == BUFF_ANCHOR) anchorIds.erase(b->id);
        blibs.erase(b->id);
    }
}

void Stage::clearBuffByList(std::vector<BLIB*>& list) {
    for (BLIB* b : list) b->clearBuff({});
    list.clear();
}

void Stage::clearOverRows() {
    while (grid.size() > 1) {
        const auto& last = grid.back();
        if (std::any_of(last.begin(), last.end(), [](BLIB* b) { return b != nullptr; })) break;
        grid.pop_back();
    }
}

void Stage::clearAll() {
    // A bubble can hang under another (a wheel carries its ring while it turns), and taking the wheel off
    // would free those before the loop reaches them: every bubble is held until all are off the screen.
    std::vector<blib::RefPtr<BLIB>> held;
    held.reserve(blibs.size());
    for (auto& [id, bubble] : blibs) held.emplace_back(bubble);
    for (const auto& bubble : held) {
        bubble->remPhysicsBody();
        bubble->removeFromParent();
    }
    blibs.clear();
    for (auto& row : grid) row.clear();
    grid.clear();
    colorRefs.fill(0);
}

uint8_t Stage::randomValue(uint8_t excluded) {
    uint8_t candidates[5];
    size_t n = 0;
    for (uint8_t v = VALUE_COLOUR_FIRST; v <= VALUE_COLOUR_LAST; ++v)
        if (colorRefs[v] > 0 && v != excluded) candidates[n++] = v;
    long r = blib::Random::lrand();
    if (n == 0) return static_cast<uint8_t>(r % 5 + 1);
    return candidates[blib::Random::lrand() % static_cast<long>(n)];
}

BLIB* Stage::randomBlib() {
    BLIB_PROTO def;
    def.value = randomValue(0);
    return BLIB::create(static_cast<uint16_t>(nextBlibId++), def);
}

void Stage::releaseColorRef(uint8_t value) {
    dropColorRef(value);
    if (value >= colorRefs.size() || colorRefs[value] != 0) return;
    for (BLIB* b : readyBlibs)
        if (b->value == value) b->setValue(randomValue(0));
}

BLIB* Stage::getNxtWaitBlib() {
    if (proto.shots == 0) {
        BLIB* bubble = randomBlib();
        bubble->retain();
        return bubble;
    }
    if (waitBlibs.empty()) return nullptr;
    BLIB* bubble = waitBlibs.front();
    if (isColour(bubble->value) && colorRefs[bubble->value] == 0) bubble->setValue(randomValue(0));
    waitBlibs.pop_front();
    return bubble;
}

void Stage::changeWaitToReady(BLIB*& front, BLIB*& added) {
    front = nullptr;
    added = nullptr;
    if (readyBlibs.empty()) return;
    front = readyBlibs.front();
    if (front->value <= VALUE_COLOUR_LAST && colorRefs[front->value] == 0) front->setValue(randomValue(0));
    added = getNxtWaitBlib();
    if (added) readyBlibs.push_back(added);
}

void Stage::switchReadyBlib() {
    if (readyBlibs.size() < 2) return;
    readyBlibs.splice(readyBlibs.end(), readyBlibs, readyBlibs.begin());
}

uint8_t Stage::getLeftWaitCnt() const {
    if (proto.shots == 0) return 99;
    return static_cast<uint8_t>(waitBlibs.size() + readyBlibs.size());
}

void Stage::getLeftSendBlibs(std::vector<BLIB*>& out) {
    for (BLIB* b : readyBlibs) {
        // A bubble on screen belongs to its parent, so it is taken with a reference of its own; one the
        // level never placed (a bonus phase's refill) still carries the model's, which goes with it.
        const bool onScreen = b->getParent() != nullptr;
        if (onScreen) b->retain();
        b->remPhysicsBody();
        if (onScreen) b->removeFromParentAndCleanup(false);
        out.push_back(b);
    }
    readyBlibs.clear();
    out.insert(out.end(), waitBlibs.begin(), waitBlibs.end());
    waitBlibs.clear();
}

void Stage::addMoreSendBlib(uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) {
        BLIB* bubble = randomBlib();
        bubble->retain();
        waitBlibs.push_back(bubble);
    }
    while (readyBlibs.size() < 2) {
        BLIB* bubble = getNxtWaitBlib();
        if (!bubble) break;
        readyBlibs.push_back(bubble);
    }
}
