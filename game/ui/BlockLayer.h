#pragma once
#include <functional>

#include "engine/core/RefPtr.h"
#include "engine/render/LayerColor.h"

namespace blib {
class EventListenerTouchOneByOne;
}

// A full-window black layer (opacity 0 unless set) that claims every touch and swallows it, so nothing
// under it hears any. A clean-up drops a node's listeners, and pages are removed with clean-up and shown
// again later: the layer takes its listener back whenever it enters the scene.
class BlockLayer final : public blib::LayerColor {
public:
    using TouchEnded = std::function<void()>;
    static BlockLayer* create(TouchEnded onTouchEnded);
    void onEnter() override;

private:
    BlockLayer() = default;
    void listen();
    blib::RefPtr<blib::EventListenerTouchOneByOne> m_listener;
};
