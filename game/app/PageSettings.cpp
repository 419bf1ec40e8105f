/*
 * Builds a panel with two accessibility switches and a wrapped view of the save file's path, and
 * mirrors what it shows into a "settings" dump. init() reads the current switch states and lays
 * out the rows from the top of the frame downwards. s_shown is shared between the page and the
 * dump and outlives the page: addSaveInfo() fills in the path lines, open() sets the open flag and
 * onExit() clears it together with s_current.
 */
#include "game/app/PageSettings.h"

#include <cjson/cJSON.h>

#include <filesystem>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Label.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/app/Audio.h"
#include "game/app/Dump.h"
#include "game/progress/Accessibility.h"
#include "game/progress/SaveBackups.h"
#include "game/ui/Contrast.h"
#include "game/ui/Helper.h"

namespace {
constexpr int kStyle = 1;  // the tall frame: 550 × 750
// Half of kTextWidth to the left of the panel's centre: -245 to 245 leaves 30 free on each side of
// a frame 550 wide.
constexpr float kLeft = -245;
constexpr float kTextWidth = 490;  // inside the frame's rim
constexpr float kPathSize = 17;
constexpr size_t kPathLines = 6;
const blib::Color4B kInk{74, 44, 22, 255};
const blib::Color4B kHeading{196, 86, 20, 255};
constexpr const char* kSwitchOn = "bt_7";
constexpr const char* kSwitchOff = "bt_switch_off";

// What the page shows, for the dump: the lines of the save's path and whether each fits.
struct Shown {
    bool open = false;
    std::vector<std::string> pathLines;
    bool fits = true;
};
Shown s_shown;

// Measures by laying out a real label. The font must be the one addSaveInfo() draws the path with,
// or lines that fit here could be too wide on the page. A label that could not be made counts as
// 0, which wrapPath() takes as fitting.
float widthOf(const std::string& s, float size) {
    blib::Label* l = blib::Label::createWithSystemFont(s, "DejaVu Sans", size);
    return l ? l->getContentSize().width : 0;
}

cJSON* dumpPage() {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddBoolToObject(o, "open", s_shown.open);
    cJSON_AddBoolToObject(o, "reduced_motion", Accessibility::reducedMotion());
    cJSON_AddBoolToObject(o, "high_contrast", Accessibility::highContrast());
    cJSON* lines = cJSON_AddArrayToObject(o, "save_lines");
    // wrapPath() drops no character when it breaks a line, so the lines put together are the whole
    // path again.
    std::string joined;
    for (const std::string& l : s_shown.pathLines) {
        cJSON_AddItemToArray(lines, cJSON_CreateString(l.c_str()));
        joined += l;
    }
    cJSON_AddStringToObject(o, "save_path", joined.c_str());
    cJSON_AddBoolToObject(o, "save_fits", s_shown.fits);
    return o;
}
}  // namespace

PageSettings* PageSettings::s_current = nullptr;

PageSettings* PageSettings::open() {
    // dumpPage() reads no page object, only s_shown and the accessibility settings, so the
    // provider can stay registered after the page has gone.
    Dump::setProvider("settings", dumpPage);
    const bool wasOpen = s_current != nullptr;
    PageSettings* page = openOnce(s_current, kZOrder);
    if (page && !wasOpen) s_shown.open = true;
    return page;
}

bool PageSettings::init() {
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    if (!Dialog::init(kStyle)) return false;
    // Rows are placed from the panel's centre. With a frame 750 tall hh is 375, so the switches
    // sit at 210 and 120 and the save block starts at 15.
    const float hh = m_panelHalf.y;
    addTitleBar("Settings");
    addText("Comfort", kLeft, hh - 105, 22, kHeading, "DejaVu Sans Bold");
    addSwitch("Reduced motion", "No shakes or flashing, shorter flights", hh - 165, Accessibility::reducedMotion(),
              Accessibility::setReducedMotion);
    addSwitch("High contrast", "Bold bubble outlines, dark text panels", hh - 255, Accessibility::highContrast(),
              Accessibility::setHighContrast);
    addSaveInfo(hh - 360);
    return true;
}

// `set` stores the setting, while the row keeps its own copy of the state for display. That copy
// starts from `on` and changes only through this button.
void PageSettings::addSwitch(const char* title, const char* detail, float y, bool on, void (*set)(bool)) {
    addText(title, kLeft, y + 12, 21, kInk, "DejaVu Sans Bold");
    addText(detail, kLeft, y - 16, 15, kInk);
    blib::Button* button = Helper::addButton(m_panel, kSwitchOn, nullptr, {175, y});
    button->setScale(0.55f);
    blib::Node* image = button->getRendererNormal() ? static_cast<blib::Node*>(button->getRendererNormal()) : button;
    const blib::Size bs = image->getContentSize();
    blib::Label* state = blib::Label::createWithSystemFont("", "DejaVu Sans Bold", 40);
    state->enableOutline({40, 40, 40, 255}, 3);
    state->setPosition(bs.width / 2, bs.height / 2);
    image->addChild(state);
    // Off is told from on by more than a shade: a grey button and a cross instead of a green one and a tick.
    auto shown = std::make_shared<bool>(on);
    // Copies of this lambda share the one bool, so the copy kept by the click listener flips the
    // same state that show(on) sets here.
    auto show = [button, state, shown](bool now) {
        *shown = now;
        button->loadTextureNormal(now ? kSwitchOn : kSwitchOff);
        state->setString(now ? "\u2713 ON" : "\u2715 OFF");
    };
    show(on);
    // Replaces the click Helper gave it, sound included. The page itself follows a change of contrast.
    button->addClickEventListener([this, set, show, shown](blib::Ref*) {
        Audio::getInstance()->playSound("s_click.mp3");
        set(!*shown);
        // Both this argument and the one of set() above need the old state, and show() is what
        // flips it. Called the other way round, set() would store the state just left.
        show(!*shown);
        refreshContrast();
        // The map's captions behind the page follow at once too.
        Contrast::swapWords(blib::Director::getInstance()->getRunningScene(), Accessibility::highContrast());
    });
}

void PageSettings::addSaveInfo(float y) {
    addText("Your save", kLeft, y, 22, kHeading, "DejaVu Sans Bold");
    const std::string dir = blib::FileUtils::getInstance()->getWritablePath();
    const std::string path = (std::filesystem::path(dir) / blib::KeyValueStore::kFileName).string();
    const Wrapped wrapped = wrapPath(path, kPathSize, kTextWidth, kPathLines);
    s_shown.pathLines = wrapped.lines;
    s_shown.fits = true;
    y -= 38;
    // y moves down by the font size plus 9 after each line: 26 at size 17, so six lines take 156
    // and the text below follows the path's real length.
    for (const std::string& line : wrapped.lines) {
        blib::Label* l = addText(line, kLeft, y, wrapped.fontSize, kInk, "DejaVu Sans");
        if (l->getContentSize().width > kTextWidth) s_shown.fits = false;
        y -= wrapped.fontSize + 9;
    }
    y -= 14;
    const std::string kept = "A copy is kept at each launch: " + std::to_string(SaveBackups::kKept) + " in";
    addText(kept, kLeft, y, 15, kInk);
    addText(std::string(SaveBackups::kFolder) + "/ beside it (save.1.db is the newest).", kLeft, y - 22, 15, kInk);
    addText("To keep it elsewhere, quit and run", kLeft, y - 54, 15, kInk);
    addText("blib --export-save FILE  (and --import-save FILE).", kLeft, y - 76, 15, kInk, "DejaVu Sans Bold");
}

// Wraps the whole text at one size and starts again one size smaller while it needs more than
// maxLines. From 17 that is at most ten rounds, down to 8; at 8 or less the result is returned
// however many lines it has.
PageSettings::Wrapped PageSettings::wrapPath(const std::string& text, float fontSize, float maxWidth,
                                             size_t maxLines) {
    Wrapped out;
    for (out.fontSize = fontSize;; out.fontSize -= 1) {
        out.lines.clear();
        std::string line;
        // Parts end after each '/', so a line breaks after a folder's name.
        size_t start = 0;
        while (start < text.size()) {
            // "/home/data/save.db" is taken as "/", "home/", "data/" and "save.db"; the last part
            // has no slash and runs to the end of the text.
            size_t end = text.find('/', start);
            end = end == std::string::npos ? text.size() : end + 1;
            std::string part = text.substr(start, end - start);
            start = end;
            if (widthOf(line + part, out.fontSize) <= maxWidth) {
                line += part;
                continue;
            }
            if (!line.empty()) out.lines.push_back(line);
            line.clear();
            // A part wider than a line on its own is cut where the line is full.
            while (widthOf(part, out.fontSize) > maxWidth) {
                // Starting at 1 takes something off the part in each round, so the loop ends even
                // when a single character is wider than the line.
                size_t n = 1;
                while (n < part.size() && widthOf(part.substr(0, n + 1), out.fontSize) <= maxWidth) ++n;
                out.lines.push_back(part.substr(0, n));
                part.erase(0, n);
            }
            // What is left of a cut part opens the next line, and the following parts may still
            // join it.
            line = part;
        }
        if (!line.empty()) out.lines.push_back(line);
        if (out.lines.size() <= maxLines || out.fontSize <= 8) return out;
    }
}

void PageSettings::close(Done done) {
    hide([this, done] {
        // done() runs before the removal, since removeFromParent() may free this page.
        if (done) done();
        removeFromParent();
    });
}

void PageSettings::onExit() {
    // Only the page that is current clears the shared state, so one that leaves late cannot wipe
    // out its successor's.
    if (s_current == this) {
        s_current = nullptr;
        s_shown.open = false;
    }
    Dialog::onExit();
}
