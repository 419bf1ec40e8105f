#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Types.h"

namespace blib {
class ActionInterval;
class Animate;
class Button;
class EventListenerCustom;
class ImageView;
class LayerColor;
class Node;
class ParticleSystem;
class Ref;
class ScrollView;
class SkeletonAnimation;
class SkeletonAtlas;
class Sprite;
class SpriteFrame;
class Scale9Sprite;
class Texture2D;
}  // namespace blib

class LabelNum;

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

    // Builders: each makes the node, places it and adds it to `parent` (when there is one). `anchor` is
    // applied only when it is not the middle, and then the node is positioned by its anchor point.
    static constexpr blib::Vec2 kMiddle{0.5f, 0.5f};
    static blib::Node* addNode(blib::Node* parent, const blib::Vec2& pos = {});
    // A missing frame gives an empty sprite (it shows nothing) rather than no sprite.
    static blib::Sprite* addSprite(blib::Node* parent, const std::string& frameName,
                                   const blib::Vec2& pos = {}, const blib::Vec2& anchor = kMiddle);
    static blib::ImageView* addImageView(blib::Node* parent, const std::string& frameName,
                                         const blib::Vec2& pos = {}, const blib::Vec2& anchor = kMiddle);
    // From the image file `name` + ".png".
    static blib::Sprite* addSpriteWithImg(blib::Node* parent, const std::string& name,
                                          const blib::Vec2& pos = {}, const blib::Vec2& anchor = kMiddle);
    static blib::Scale9Sprite* addSpr9(blib::Node* parent, const std::string& frameName,
                                       const blib::Rect& capInsets, const blib::Size& size,
                                       const blib::Vec2& pos = {}, const blib::Vec2& anchor = kMiddle);
    static blib::ScrollView* addScrollView(blib::Node* parent, const blib::Size& size,
                                           const blib::Vec2& pos = {});
    // Pressed look while the finger is down and has not moved; a touch ending on the button plays
    // "s_click.mp3" and calls onClick. Made but not added when `parent` is null.
    using ClickCallback = std::function<void(blib::Ref*)>;
    static blib::Button* addButton(blib::Node* parent, const std::string& frameName, ClickCallback onClick,
                                   const blib::Vec2& pos = {});
    static LabelNum* addLabelNum(blib::Node* parent, const std::string& text, const blib::Vec2& pos = {},
                                 int style = 0, bool withCommas = false);
    // A full-window black layer at opacity 0 that claims and swallows every touch; `onTouchEnded` (if set)
    // hears the end of each. A null parent means the running scene (none: not added).
    using TouchEndedCallback = std::function<void()>;
    static blib::LayerColor* addBlockLyr(blib::Node* parent, TouchEndedCallback onTouchEnded = nullptr);
    // Skeletons at scale 1; null when a file is missing. Added only when `parent` is set.
    static blib::SkeletonAnimation* addSpine(const std::string& jsonFile, const std::string& atlasFile,
                                             blib::Node* parent);
    static blib::SkeletonAnimation* addSpine(const std::string& jsonFile, blib::SkeletonAtlas* atlas,
                                             blib::Node* parent);
    // The pointing finger ("e_finger.json" on the fight atlas), scale 1.5, "run" looped.
    static blib::SkeletonAnimation* addFinger(blib::Node* parent, const blib::Vec2& pos, float rotation = 0);
    // Removes itself when it has finished emitting and its particles are gone.
    static blib::ParticleSystem* addParticle(blib::Node* parent, const std::string& file,
                                             const blib::Vec2& pos);
    // "fight2.atlas", loaded on first use; its regions become sprite frames of the same names.
    static blib::SkeletonAtlas* getFightAtlas();
    static blib::RefPtr<blib::SkeletonAtlas> s_FightAtlas;
    // `name` + ".png" into the texture cache, now or in the background.
    static blib::Texture2D* addImage(const std::string& name);
    static void addImageAsync(const std::string& name, std::function<void(blib::Texture2D*)> callback);
    // Takes the node's body (if any) out of its scene's physics world, then removes the node with clean-up.
    static void callbackRemoveBLIB(blib::Node* node);
    // The engine's notification node (drawn above every scene); a plain one is installed if there is none.
    static blib::Node* getNotificationNode();
    // Lets actions and timers run on the notification node, which is in no scene.
    static void enterNotificationNode();

    // Animations.
    static void runButtonAction(blib::Node* button, float scale);
    static void nodeAct1(blib::Node* node, std::function<void()> done, float riseTime);
    static void flyToDest(blib::Sprite* sprite, const blib::Vec2& dest, std::function<void()> done);
    static void flyToDest2(blib::Node* node, const blib::Vec2& dest, std::function<void()> done);
    // Counts the label up to `target`, one random step per frame.
    static void rollLbl(LabelNum* label, unsigned target, bool withSound);
    static void repeatPlaySpriteAnim(blib::Sprite* sprite, blib::Animate* animate, float delay,
                                     bool randomDelay);
    // A dye bubble's glow ("dye3" picture) shown and played once through "e_dye3_run_%d"; nothing without
    // the picture or the frames.
    static void runDyeGlow(blib::Sprite* glow);

    // Work for the next frame, outside whatever runs now (an event dispatch, a skeleton's listener, the
    // physics world's report): a zero-length delay ends at the scheduler's next step.
    // `node` leaves its parent then (with clean-up unless told otherwise).
    static void removeNextFrame(blib::Node* node, bool cleanup = true);
    // `fn` runs then as one of `node`'s actions: not at all if `node` stops its actions or goes first.
    static void callNextFrame(blib::Node* node, std::function<void()> fn);
    // `fn` runs then on a node of its own under `parent`, which leaves right after.
    static void callNextFrameUnder(blib::Node* parent, std::function<void()> fn);
    static blib::ActionInterval* createActionIn(blib::ActionInterval* action);
    static blib::ActionInterval* createActionOut(blib::ActionInterval* action);
    // The tag of the pulse actions, so that starting a pulse again replaces the running one.
    static constexpr int kPulseTag = 0x5055;

    // Picture tips floating above every scene.
    static void showNetTip();
    static void showBuySucessTip();
    static void showCustomTip(const std::string& frameName);
    // The two kept tip nodes (null until first shown).
    static blib::RefPtr<blib::Node> s_netTip;
    static blib::RefPtr<blib::Node> s_buyTip;

private:
    static void playClick();
};
