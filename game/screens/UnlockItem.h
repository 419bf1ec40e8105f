#pragma once
#include <functional>

#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"

namespace blib {
class Button;
class EventListenerTouchOneByOne;
class LayerColor;
class Ref;
class Sprite;
}  // namespace blib

// The speech-bubble panel that unlocks one pre-level item for coins (PAGE_TAG 11): a full-screen layer, not
// a dialog. A pointer sprite stands on the item that was tapped and the panel leans from it towards the
// middle of the screen; a touch that ends outside the panel closes it without spending.
class UnlockItem final : public blib::Layer {
public:
    using Done = std::function<void()>;
    static constexpr int kTagPanel = 1;
    static constexpr int kTagTail = 2;
    static constexpr int kTagPointer = 3;

    bool init() override;
    // Set-up, then the panel for `item`, the pointer at `position` and the lean of `style`.
    bool init(unsigned item, const blib::Vec2& position, unsigned char style);

    // Nothing changes for an item without a prototype.
    void updateWithProtoId(unsigned item);
    // Style 0 leans right, 1 straight up, 2 left, from where the pointer stands; others change nothing.
    void updateWithStyle(unsigned char style);
    void onClickUnlock(blib::Ref* sender);
    void show(Done done);
    void hide(Done done);
    void close(Done done);

    void onEnter() override;

    unsigned getItem() const { return m_item; }
    blib::Sprite* getPanel() const { return m_panel; }
    blib::Button* getUnlockButton() const { return m_unlock; }

private:
    void listen();

    blib::LayerColor* m_block = nullptr;
    blib::Sprite* m_panel = nullptr;
    blib::Sprite* m_tail = nullptr;
    blib::Sprite* m_pointer = nullptr;
    blib::Button* m_unlock = nullptr;
    unsigned m_item = 0;
    blib::RefPtr<blib::EventListenerTouchOneByOne> m_listener;
};
