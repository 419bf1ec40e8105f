/*
 * Lays out the bindings table as rows of text in a dialog, working downwards from the top of the
 * panel. Opening goes through openOnce with the shared s_current pointer, init builds the frame
 * before the rows that hang on it, and onExit clears the pointer when the panel leaves the scene.
 */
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
    // The running line, measured from the panel's centre: with a half height of 375 the first
    // heading stands at 265. The heading lambda captures it by reference and moves it down one
    // row.
    float y = m_panelHalf.y - 110;
    auto heading = [&](const char* what) {
        addText(what, kWhatX, y, 22, kHeading, "DejaVu Sans Bold");
        addText("Keys", kKeysX, y, kTextSize, kHeading, "DejaVu Sans Bold");
        addText("Controller", kPadX, y, kTextSize, kHeading, "DejaVu Sans Bold");
        y -= kRowHeight;
    };
    // Starts as true because the level heading is written before the loop. The table has to list
    // its level bindings first, since the heading written at a change is the one for menus.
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
            // Centres the band on the row's line: 36 high, from y - 18 to y + 18, which leaves a
            // gap of 4 between neighbouring rows.
            band->setPosition(-246, y - kRowHeight / 2 + 2);
            m_panel->addChild(band);
        }
        addText(b.what, kWhatX, y, kTextSize, kInk);
        addText(b.keysText, kKeysX, y, kTextSize, kInk, "DejaVu Sans Bold");
        // An empty controller text shows as a dash. The pointer itself must not be null, as its
        // first character is read.
        addText(*b.padsText ? b.padsText : "-", kPadX, y, kTextSize - 1, kInk);
        y -= kRowHeight;
    }
    addText("Hold an arrow to turn faster. The mouse plays too:", kWhatX, y - 4, kTextSize - 1, kInk);
    addText("drag to aim, let go to fire.", kWhatX, y - 28, kTextSize - 1, kInk);
}

void PageControls::close(Done done) {
    // The callback runs before the removal, while the panel is still in the scene; removing it may
    // destroy it, so that comes last.
    hide([this, done] {
        if (done) done();
        removeFromParent();
    });
}

void PageControls::onExit() {
    // Cleared only if it points to this panel, so that another panel's entry is kept.
    if (s_current == this) s_current = nullptr;
    Dialog::onExit();
}
