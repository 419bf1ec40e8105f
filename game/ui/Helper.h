#pragma once
#include <functional>
#include <map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/RefPtr.h"

namespace blib {
class EventListenerCustom;
class SpriteFrame;
}

// The game's static helpers used by every screen. This part is the event bus: numbered events travel as
// the engine's custom events "event_<id>", and listeners are remembered per owner so that a page can drop
// all of its listeners in one call.
class Helper final {
public:
    using EventCallback = std::function<void(blib::EventCustom*)>;

    // Synchronous: every listener of `id` has run when this returns.
    static void fireEvent(int id, void* data = nullptr);
    // One listener per (owner, id): registering again replaces the earlier one.
    static void regEventListener(int id, EventCallback callback, void* owner);
    // id 0 removes every listener of the owner.
    static void unregEventListener(void* owner, int id);

    // owner → event id → engine listener (one reference held on each).
    static std::map<void*, std::map<int, blib::RefPtr<blib::EventListenerCustom>>> g_listeners;

    // The battle's shared effect frame sequences, filled by initFightBlibEffFrames() from "fight.plist"
    // (frames owned by the sprite-frame cache, which keeps them for the process).
    static void initFightBlibEffFrames();
    static std::vector<blib::SpriteFrame*> e_2_frames;            // "e_2_run_%d", 6
    static std::vector<blib::SpriteFrame*> e_blowup_frames;       // "e_blowup_run_%d", 7
    static std::vector<blib::SpriteFrame*> e_dye1_frames;         // "e_dye1_run_%d", 6
    static std::vector<blib::SpriteFrame*> e_dye2_frames;         // "e_dye2_run_%d", 17
    static std::vector<blib::SpriteFrame*> e_dye3_frames;         // "e_dye3_run_%d", 9
    static std::vector<blib::SpriteFrame*> e_fireball_frames;     // "e_fireball_atk_%d", 4
    static std::vector<blib::SpriteFrame*> e_fireball2_frames;    // "e_fireball2_run_%d", 4
    static std::vector<blib::SpriteFrame*> e_flash3_frames;       // "e_flash3_run_%d", 3
    static std::vector<blib::SpriteFrame*> e_glass_frames;        // "e_glass_run_%d", 8
    static std::vector<blib::SpriteFrame*> e_invisible_frames;    // "e_invisible_run_%d", 7
    static std::vector<blib::SpriteFrame*> e_lead_frames;         // "e_lead_idle_%d", 5
    static std::vector<blib::SpriteFrame*> e_reflectlight_frames; // "e_reflectlight_run_%d", 6
    static std::vector<blib::SpriteFrame*> e_transparent_frames;  // "e_transparent_run_%d", 6

    // The builders, animations, tips and the fight atlas join this class with the drawing layer.
};
