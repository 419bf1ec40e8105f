#pragma once
#include <functional>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/core/Types.h"
#include "game/ui/Contrast.h"

namespace blib {
class Label;
class LayerColor;
class Scale9Sprite;
}  // namespace blib

// The base of every modal page shown as a framed panel: a dimmed backdrop that swallows every touch, a
// nine-slice "dialog_1" frame in one of seven sizes, a drop-in when it appears and a slide-out when it
// goes. Subclasses put their content on the panel, relative to its centre.
class Dialog : public blib::Layer {
public:
    using Done = std::function<void()>;
    static constexpr float kBackdropOpacity = 128;
    static constexpr float kHighContrastBackdrop = 215;

    bool init() override { return init(0); }
    virtual bool init(int style);

    // Drops the panel in from above the top edge; `done` (may be empty) when it rests.
    virtual void show(Done done);
    // Slides the panel out; the dialog ends invisible but stays in the scene.
    virtual void hide(Done done);
    // Here: hide(done). Pages override it to hide and then close themselves.
    virtual void close(Done done);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // The frame size of a style; (0, 0) for a style without frame.
    static blib::Size frameSize(int style);

    blib::Node* getPanel() const { return m_panel; }
    blib::LayerColor* getBackdrop() const { return m_backdrop; }
    blib::Scale9Sprite* getFrame() const { return m_frame; }
    int getStyle() const { return m_style; }
    blib::Size getPanelSize() const { return {m_panelWidth, m_panelHeight}; }
    blib::Vec2 getPanelHalfSize() const { return m_panelHalf; }
    // The panel's looks under the high-contrast setting as it is now; show() does it each time.
    void refreshContrast();
    // The block layer on the running scene while the dialog animates, else null.
    blib::Node* getAnimationBlocker() const { return m_blocker.get(); }

protected:
    Dialog() = default;
    // The top of a page with a written title rather than a title picture: the bar, the title on it and the
    // close button in the panel's corner.
    void addTitleBar(const std::string& title);
    // A line of written text on the panel, its left edge at `x` and its middle at `y`.
    blib::Label* addText(const std::string& s, float x, float y, float size, blib::Color4B color,
                         const char* font = "DejaVu Sans");
    // A page shown at most once over the running scene: the open one while `current` holds it, else a new
    // one added at `z` (none without a scene or when its init fails). The page clears `current` as it goes.
    template <class Page>
    static Page* openOnce(Page*& current, int z) {
        blib::Scene* scene = blib::Director::getInstance()->getRunningScene();
        if (!scene) return nullptr;
        if (current) return current;
        auto* page = new Page();
        if (!page->init()) {
            page->release();
            return nullptr;
        }
        page->autorelease();
        scene->addChild(page, z);
        current = page;
        return page;
    }

    blib::LayerColor* m_backdrop = nullptr;  // first child
    blib::Node* m_panel = nullptr;
    int m_style = 0;
    float m_panelWidth = 0, m_panelHeight = 0;
    blib::Vec2 m_panelHalf;

private:
    static constexpr int kAnimTag = 0xD1A1;
    void block();
    void unblock();
    blib::Scale9Sprite* m_frame = nullptr;
    blib::RefPtr<blib::Node> m_blocker;
    Contrast m_contrast;
};
