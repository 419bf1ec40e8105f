// The level's state for scripts, tests and tools (the dump's `battle` key).
#include <cjson/cJSON.h>

#include "engine/core/Director.h"
#include "game/app/Dump.h"
#include "game/battle/Battle.h"
#include "game/board/BLIB.h"
#include "game/board/Stage.h"

namespace {
// Builds the JSON picture of the running level for the "battle" key. A provider is registered
// during static initialisation and looks up the battle in the running scene at each dump, so it
// holds no pointer to a level that may be gone. dumpJson then reads the stage, launcher and aim
// without changing them, and returns a tree that belongs to the caller.
const char* stateName(BattleState s) {
    switch (s) {
    case PREPARING: return "PREPARING";
    case FLYING: return "FLYING";
    case AIMING: return "AIMING";
    case WON: return "WON";
    case LOST: return "LOST";
    }
    // Reached only by a value outside the five cases; the name is still a valid string, not null.
    return "PREPARING";
}

// The key is there from launch, null until a level is on screen.
const bool kDumpKeyRegistered = [] {
    Dump::setProvider("battle", []() -> cJSON* {
        const Battle* battle = Battle::in(blib::Director::getInstance()->getRunningScene());
        return battle ? battle->dumpJson() : nullptr;
    });
    // The value matters less than the call: initialising the constant is what runs the
    // registration.
    return true;
}();

// Returns a new array that belongs to the caller until it is added to a parent. It serves for row
// and column as well as x and y.
cJSON* pair(double a, double b) {
    cJSON* p = cJSON_CreateArray();
    cJSON_AddItemToArray(p, cJSON_CreateNumber(a));
    cJSON_AddItemToArray(p, cJSON_CreateNumber(b));
    return p;
}
}  // namespace

// A call to this from elsewhere also makes a linker keep this object file when it sits in a static
// library, and the registration with it.
bool Battle::dumpKeyRegistered() { return kDumpKeyRegistered; }

// The set of keys is the same with or without a stage: numbers read from it fall back to 0 and its
// lists stay empty. Adding an item hands it to its parent, so deleting the root frees everything.
cJSON* Battle::dumpJson() const {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "stage", stage ? stage->proto.id : 0);
    cJSON_AddNumberToObject(o, "mode", stage ? static_cast<double>(stage->proto.mode) : 0);
    cJSON_AddStringToObject(o, "state", stateName(state));
    cJSON_AddNumberToObject(o, "score", score);
    cJSON_AddNumberToObject(o, "star_count", starCount);
    cJSON_AddNumberToObject(o, "combo", comboCount);
    cJSON_AddNumberToObject(o, "shots_left", shotsLeft);
    cJSON_AddNumberToObject(o, "shots_fired", shotsFired);
    cJSON_AddNumberToObject(o, "time_left", timeLeft);
    cJSON_AddNumberToObject(o, "busy", busy);
    cJSON_AddNumberToObject(o, "falling", static_cast<double>(fallingIds.size()));
    cJSON_AddNumberToObject(o, "first_body_row", m_firstBodyRow);
    cJSON_AddNumberToObject(o, "top_count", stage ? stage->topCount : 0);
    cJSON_AddNumberToObject(o, "rescue_left", stage ? stage->rescueLeft : 0);
    cJSON_AddNumberToObject(o, "rescued", stage ? stage->rescued : 0);
    cJSON_AddNumberToObject(o, "touch_state", touchState);
    cJSON_AddBoolToObject(o, "swapping", m_launcher.swapping());
    cJSON_AddBoolToObject(o, "entered", entered);
    cJSON_AddNumberToObject(o, "dots", static_cast<double>(dots().size()));
    const BLIB* current = m_launcher.loaded();
    const BLIB* next = m_launcher.next();
    cJSON_AddNumberToObject(o, "current", current ? current->value : 0);
    cJSON_AddNumberToObject(o, "next", next ? next->value : 0);
    // An empty launcher slot shows as id -1 here and as value 0 above.
    cJSON_AddNumberToObject(o, "current_id", current ? current->id : -1);
    cJSON_AddNumberToObject(o, "next_id", next ? next->id : -1);
    cJSON_AddNumberToObject(o, "launcher_left", stage ? stage->getLeftWaitCnt() : 0);
    cJSON* grid = cJSON_AddArrayToObject(o, "grid");
    cJSON* buffs = cJSON_AddArrayToObject(o, "buffs");
    if (stage) {
        // Both lists are filled in step, so grid[r][c] and buffs[r][c] describe the same cell; an
        // empty cell gives 0 in each.
        for (const auto& row : stage->grid) {
            cJSON* values = cJSON_CreateArray();
            cJSON* rowBuffs = cJSON_CreateArray();
            for (const BLIB* b : row) {
                cJSON_AddItemToArray(values, cJSON_CreateNumber(b ? b->value : 0));
                cJSON_AddItemToArray(rowBuffs, cJSON_CreateNumber(b ? static_cast<double>(b->buff) : 0.0));
            }
            cJSON_AddItemToArray(grid, values);
            cJSON_AddItemToArray(buffs, rowBuffs);
        }
    }
    // The layer's own origin in world coordinates, which shows where the layer sits on screen.
    const blib::Vec2 corner = convertToWorldSpace(blib::Vec2(0, 0));
    cJSON* layer = cJSON_AddObjectToObject(o, "layer");
    cJSON_AddNumberToObject(layer, "x", corner.x);
    cJSON_AddNumberToObject(layer, "y", corner.y);
    // Row first, then column, unlike the x and y pairs below.
    cJSON_AddItemToObject(o, "target", pair(m_target.row, m_target.col));
    cJSON* bounces = cJSON_AddArrayToObject(o, "bounces");
    for (const blib::Vec2& b : m_aim.bounces) cJSON_AddItemToArray(bounces, pair(b.x, b.y));
    cJSON_AddItemToObject(o, "first_hit", pair(m_aim.end.x, m_aim.end.y));
    return o;
}
