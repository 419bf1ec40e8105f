#include "game/app/PageControls.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/app/Controls.h"
#include "game/ui/Helper.h"

namespace {
constexpr int kStyle = 1;  // the tall frame: 550 × 750
constexpr float kRowHeight = 40;
constexpr float kTextSize = 17;
// Column left edges, from the panel's centre.
constexpr float kWhatX = -245, kKeysX = -20, kPadX = 118;
const blib::Color4B kInk{74, 44, 22, 255};
const blib::Color4B kHeading{196, 86, 20, 255};

blib::Label* text(blib::Node* parent, const std::string& s, float x, float y, float size, blib::Color4B color,
                  const char* font = "DejaVu Sans") {
    blib::Label* l = blib::Label::createWithSystemFont(s, font, size);
    l->setTextColor(color);
    l->setAnchorPoint({0, 0.5f});
    l->setPosition(x, y);
    parent->addChild(l);
    return l;
}
}  // namespace

PageControls* PageControls::s_current = nullptr;

PageControls* PageControls::open() { return openOnce(s_current, kZOrder); }

bool PageControls::init() {
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    if (!Dialog::init(kStyle)) return false;
    addTitleBar("Controls");
    addRows();
    return true;
}

void PageControls::addRows() {
    float y = m_panelHalf.y - 110;
    auto heading = [&](const char* what) {
        text(m_panel, what, kWhatX, y, 22, kHeading, "DejaVu Sans Bold");
        text(m_panel, "Keys", kKeysX, y, kTextSize, kHeading, "DejaVu Sans Bold");
        text(m_panel, "Controller", kPadX, y, kTextSize, kHeading, "DejaVu Sans Bold");
        y -= kRowHeight;
    };
    bool level = true;
    heading("In a level");
    for (const Controls::Binding& b : Controls::table()) {
        if (b.inLevel != level) {
            level = b.inLevel;
            y -= kRowHeight / 3;
            heading("Menus and map");
        }
        // Every other row on a faint band, so that a row reads across its three columns.
        if (static_cast<int>(y / kRowHeight) % 2 == 0) {
            auto* band = blib::LayerColor::create({255, 210, 150, 70}, 2 * 246, kRowHeight - 4);
            band->setPosition(-246, y - kRowHeight / 2 + 2);
            m_panel->addChild(band);
        }
        text(m_panel, b.what, kWhatX, y, kTextSize, kInk);
        text(m_panel, b.keysText, kKeysX, y, kTextSize, kInk, "DejaVu Sans Bold");
        text(m_panel, *b.padsText ? b.padsText : "-", kPadX, y, kTextSize - 1, kInk);
        y -= kRowHeight;
    }
    text(m_panel, "Hold an arrow to turn faster. The mouse plays too:", kWhatX, y - 4, kTextSize - 1, kInk);
    text(m_panel, "drag to aim, let go to fire.", kWhatX, y - 28, kTextSize - 1, kInk);
}

void PageControls::close(Done done) {
    hide([this, done] {
        if (done) done();
        removeFromParent();
    });
}

void PageControls::onExit() {
    if (s_current == this) s_current = nullptr;
    Dialog::onExit();
}
