#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "game/board/StageProto.h"

namespace blib {
class PhysicsBody;
class Sprite;
}  // namespace blib
class LabelNum;

// A bubble's standing modifier.
enum BUFF_TAG : uint32_t {
    BUFF_NONE = 0,
    BUFF_REFLECT = 1,    // survives its clearing group once, losing the buff instead
    BUFF_INVISIBLE = 2,  // matches normally; a shot landing next to it removes the buff
    BUFF_CHAIN = 3,      // clearing it clears its whole row
    BUFF_HIDE = 4,       // colour hidden; never matched, recoloured or rippled
    BUFF_FROZEN = 5,     // colour hidden; never matched; a clear next to it thaws it
    BUFF_ANCHOR = 6,     // holds up what is connected to it, like the top row
};

// A bubble's value code, as stage files and the dump give it.
enum BLIB_VALUE : uint8_t {
    VALUE_EMPTY = 0,
    VALUE_COLOUR_FIRST = 1,  // colours 1 to 5
    VALUE_COLOUR_LAST = 5,
    VALUE_RANDOM_COLOUR = 6,  // definitions only: a colour drawn at placing
    VALUE_RESCUE = 7,         // a rescue target
    VALUE_LEAD = 8,
    VALUE_GLASS = 9,
    VALUE_STONE = 10,
    VALUE_IRON = 11,
    VALUE_DYE = 12,
    VALUE_CHANGER = 13,  // definitions only: a colour that changes after every shot
    VALUE_FLASH = 14,
    VALUE_WHEEL_CLOCKWISE = 15,
    VALUE_WHEEL_COUNTER = 16,
    VALUE_ULTRA = 17,  // the three launcher items' bubbles
    VALUE_ROW_BOMB = 18,
    VALUE_FIREBALL = 19,
};

constexpr bool isColourValue(uint32_t v) { return v >= VALUE_COLOUR_FIRST && v <= VALUE_COLOUR_LAST; }
constexpr bool isWheelValue(uint32_t v) { return v == VALUE_WHEEL_CLOCKWISE || v == VALUE_WHEEL_COUNTER; }
// The bubbles that the "Ultra", "Bomb" and "Through" items load into the launcher.
constexpr bool isLauncherItemValue(uint32_t v) { return v >= VALUE_ULTRA && v <= VALUE_FIREBALL; }

// Sprite-frame names shared by every screen that shows bubbles or items.
inline constexpr std::array<const char*, 8> s_buffFrames = {"",       "buff.1", "buff.2", "buff.3",
                                                            "buff.4", "buff.5", "buff.6", "buff.7"};
// Item names by ItemTag 0 to 5; also the names sent to analytics.
inline constexpr std::array<const char*, 6> s_itemNames = {"Line",  "Board", "Cover",
                                                           "Ultra", "Bomb",  "Through"};
// The item that loads the launcher item bubble `v` into the launcher: "Ultra" 3, "Bomb" 4, "Through" 5.
inline constexpr size_t launcherItemOf(uint32_t v) { return v - VALUE_ULTRA + 3; }
// Aim dots by colour − 1.
inline constexpr std::array<const char*, 5> s_dotFrames = {"d_1", "d_2", "d_3", "d_4", "d_5"};
// The colour-layer picture by value code − 1 (1 to 19).
inline constexpr std::array<const char*, 19> s_valueFrames = {
    "p.1",  "p.2",  "p.3",  "p.4",  "p.5",  "p.0",  "s_blank", "p.8",  "p.9", "p.10",
    "p.11", "p.12", "p.13", "p.14", "p.13", "p.13", "p.0",     "p.14", "p.15"};
// Glyph-name prefix by number-label style 0 to 8.
inline constexpr std::array<const char*, 9> s_digitPrefixes = {"f1_", "f2_", "f3_", "f4_", "f0_",
                                                               "f6_", "f6_", "f8_", "f0_"};

// Rescue targets, stones, irons and wheels: explosions pass them by.
bool isIndestructible(uint8_t value);

// A bubble: its identity, grid place, value code (BLIB_VALUE), buff, physics body and pictures in three
// layers (back, colour, front) centred on the node's position.
//
// The defined buff is not applied by init: whoever places the bubble calls setBuff(proto.buff) once it
// stands where it will be drawn, because the chain links reach from its position to the walls.
class BLIB final : public blib::Node {
public:
    // Body tags: what the contact handler knows the bubble as.
    static constexpr int TAG_FLYING = 3;
    static constexpr int TAG_BOARD = 4;
    static constexpr int TAG_CLEARED = 5;  // cleared or falling
    static constexpr int TAG_BONUS = 8;
    static constexpr float kBoardWidth = 616;  // the chain links reach the walls of the level layer
    static constexpr int kEventBlowUpDone = 19;

    // Autoreleased; none when init fails.
    static BLIB* create(uint16_t id, const BLIB_PROTO& proto);
    // The node's own init() stays visible beside this one rather than hidden by it.
    using blib::Node::init;
    bool init(uint16_t id, const BLIB_PROTO& proto);

    // Rebuilds the colour layer (and the burst picture) for a new value code; the same value keeps all.
    void setValue(uint8_t v);
    void setBuff(BUFF_TAG b);
    void setBuff(uint32_t b) { setBuff(static_cast<BUFF_TAG>(b)); }
    // Takes the buff's pictures off (animated for chains and ice) and leaves the bubble without a buff.
    // `done` runs when the chain links have shrunk away; other buffs do not call it.
    void clearBuff(std::function<void()> done);
    bool haveHideBuff() const { return buff == BUFF_HIDE; }
    bool haveArmorBuff() const { return buff == BUFF_INVISIBLE || buff == BUFF_FROZEN; }

    // Puts the stored body into the physics world of the bubble's scene (nothing outside one).
    void addPhysicsBody();
    // Takes the body out of its world; the bubble keeps it.
    void remPhysicsBody();

    blib::Sprite* getCgSpr(const std::string& name) const;
    blib::Sprite* getFgSpr(const std::string& name) const;
    blib::Sprite* getBgSpr(const std::string& name) const;
    void removeCgContent();
    void removeBgContent();
    void removeFgContent();

    void setScore(uint16_t s);
    void registerEvents();
    // Lets go of the body, leaves the physics world and the parent, and stops listening. The bubble may
    // be freed before this returns.
    void destory();

    uint8_t followSaved = 0;  // the body's node-follows flag, saved while actions move the bubble
    uint16_t id = 0;
    uint16_t row = 0;
    uint8_t col = 0;
    uint8_t value = 0;
    uint8_t boardHits = 0;  // bounces off the "Board" paddle while falling
    blib::Vec2 shotDir;     // direction of the shot that brought it; zero otherwise
    BLIB_PROTO proto;       // as defined; the defined value stays here when the current one changes
    BUFF_TAG buff = BUFF_NONE;
    blib::Sprite* valueSprite = nullptr;  // in colorLayer
    LabelNum* scoreLabel = nullptr;       // in bgLayer, hidden until the bubble bursts
    blib::Node* bgLayer = nullptr;
    blib::Node* colorLayer = nullptr;
    blib::Node* fgLayer = nullptr;
    uint16_t score = 0;
    uint8_t chainRotated = 0;  // the link frame is stored turned in its sheet
    // Tag 4 on the board, 3 flying, 5 cleared or falling, 8 an end-of-level bonus. Kept while detached.
    blib::RefPtr<blib::PhysicsBody> body;
    // Named pictures of each layer ("blowup", "besaved", "lead", "dye1" …). The "blowup" picture of the
    // back layer holds its frame animation as its user object.
    std::map<std::string, blib::Sprite*> bgParts, colorParts, fgParts;

private:
    BLIB() = default;
    ~BLIB() override;
    blib::Sprite* addPart(blib::Node* layer, std::map<std::string, blib::Sprite*>& parts,
                          const std::string& name, const std::string& frame, blib::Vec2 pos = {});
    void addBlowup(const std::string& frame);
    void buildChain();
    void onBlowUpDone();
};
