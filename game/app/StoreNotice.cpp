/*
 * Turns trouble with the save store into a panel the player can dismiss, and reports the same
 * state to the dump. Lines pass through one shared state: queue() adds them to a pending list, and
 * showPanel() draws them together and records their text as shown. checkAtLaunch() fills the list
 * from the store's state and registers a listener for later write failures; showPendingOn() then
 * draws what launch left waiting. A failure during play goes through showLater() instead.
 */
#include "game/app/StoreNotice.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Label.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/app/Dump.h"
#include "game/progress/UserData.h"
#include "game/ui/Helper.h"
#include "game/ui/Contrast.h"

namespace {
using blib::KeyValueStore;

constexpr const char* kPanelName = "storeNotice";
// Above the pages of the scene it is shown on.
constexpr int kPanelZ = 900;

// Shared by queueing, drawing and the dump. A kind stays in `said` after its panel is closed, so
// queue() drops it if it comes up again.
struct NoticeState {
    std::set<std::string> said;               // kinds already queued this launch
    std::vector<std::string> pending;          // lines not shown yet
    std::vector<std::string> shown;            // every text shown, one entry per panel
};

NoticeState& state() {
    static NoticeState s;
    return s;
}

const char* storeStateName(KeyValueStore::State s) {
    switch (s) {
        case KeyValueStore::State::Ok: return "ok";
        case KeyValueStore::State::Replaced: return "replaced";
        case KeyValueStore::State::ReadOnly: return "read_only";
        case KeyValueStore::State::Unusable: return "unusable";
    }
    // Reached only for a value outside the cases above; without a default, the compiler can warn
    // about a state left out.
    return "?";
}

cJSON* dumpStore() {
    cJSON* o = cJSON_CreateObject();
    KeyValueStore* kv = KeyValueStore::getInstance();
    cJSON_AddStringToObject(o, "state", storeStateName(kv->state()));
    cJSON_AddStringToObject(o, "moved_to", kv->movedTo().c_str());
    cJSON_AddBoolToObject(o, "write_failed", kv->hasWriteFailed());
    UserData* data = UserData::getInstance();
    cJSON_AddBoolToObject(o, "unreadable", data && data->recordsUnreadable());
    cJSON* notices = cJSON_AddArrayToObject(o, "notices");
    for (const std::string& text : state().shown) cJSON_AddItemToArray(notices, cJSON_CreateString(text.c_str()));
    // Counts lines, whereas `notices` has one entry per panel: a four-line notice is 4 here before
    // it is drawn and one string there afterwards.
    cJSON_AddNumberToObject(o, "pending", static_cast<double>(state().pending.size()));
    return o;
}

// A line that would run past `maxWidth` is drawn smaller.
void addLine(blib::Node* parent, const std::string& text, float size, const blib::Vec2& at, float maxWidth) {
    if (blib::Label* label = blib::Label::createWithSystemFont(text, "DejaVu Sans Bold", size)) {
        label->setTextColor({90, 50, 20, 255});
        label->setPosition(at);
        const float width = label->getContentSize().width;
        if (width > maxWidth) label->setScale(maxWidth / width);
        parent->addChild(label, 5);
    }
}

// One framed panel with every pending line and an OK button that takes it away.
void showPanel(blib::Node* parent) {
    NoticeState& s = state();
    // An open panel blocks a second one; the pending lines are kept, and a later call can show
    // them.
    if (!parent || s.pending.empty() || parent->getChildByName(kPanelName)) return;
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    const blib::Size win = blib::Director::getInstance()->getVisibleSize();
    const float lineHeight = 30;
    // Four lines give a height of 290: text at y 90, 60, 30 and 0 from the panel's centre, the
    // button at -85.
    const float height = 170 + lineHeight * static_cast<float>(s.pending.size());
    blib::Node* panel = Helper::addNode(nullptr, {win.width / 2, win.height * 0.62f});
    panel->setName(kPanelName);
    parent->addChild(panel, kPanelZ);
    const float width = std::min(600.0f, win.width - 20);
    Helper::addSpr9(panel, "dialog_1", {120, 120, 1, 1}, {width, height}, {0, 0});
    std::string all;
    float y = height / 2 - 55;
    for (const std::string& line : s.pending) {
        addLine(panel, line, 20, {0, y}, width - 70);
        y -= lineHeight;
        all += (all.empty() ? "" : " ") + line;
    }
    blib::Button* ok = Helper::addButton(panel, "bt_1", [panel](blib::Ref*) { panel->removeFromParent(); },
                                         {0, -height / 2 + 60});
    // The caption hangs on the button's normal image if it has one, else on the button itself, and
    // is centred by that node's size.
    blib::Node* image = ok->getRendererNormal() ? static_cast<blib::Node*>(ok->getRendererNormal()) : ok;
    const blib::Size bs = image->getContentSize();
    addLine(image, "OK", 28, {bs.width / 2, bs.height / 2}, bs.width);
    Contrast::applyIfOn(panel);
    s.shown.push_back(all);
    s.pending.clear();
}

// A failure met during play: shown on the running scene, after the frame's traversal.
void showLater() {
    // The running scene is looked up when the callback runs, not when the write failed, so a scene
    // change in between is followed. With no scene, showPanel() returns and the lines stay
    // pending.
    blib::Director::getInstance()->getScheduler()->performInMainThread([] {
        showPanel(blib::Director::getInstance()->getRunningScene());
    });
}
}  // namespace

void StoreNotice::queue(const std::string& key, std::vector<std::string> lines) {
    NoticeState& s = state();
    if (!s.said.insert(key).second) return;
    s.pending.insert(s.pending.end(), lines.begin(), lines.end());
}

void StoreNotice::checkAtLaunch() {
    Dump::setProvider("store", dumpStore);
    KeyValueStore* kv = KeyValueStore::getInstance();
    switch (kv->state()) {
        case KeyValueStore::State::Replaced:
            queue("replaced", {"Your saved progress was damaged.",
                               "It is kept in the data folder as",
                               std::filesystem::path(kv->movedTo()).filename().string(),
                               "and a new save was started."});
            break;
        case KeyValueStore::State::ReadOnly:
            queue("read_only", {"The data folder cannot be written:",
                                "your progress is shown, but nothing new is saved."});
            break;
        case KeyValueStore::State::Unusable:
            queue("unusable", {"Your progress cannot be read or saved:", "the data folder cannot be used."});
            break;
        case KeyValueStore::State::Ok:
            break;
    }
    // Separate from the switch, so these lines join whatever it queued: 4 + 3 lines would make one
    // panel 380 high.
    if (UserData* data = UserData::getInstance(); data && data->recordsUnreadable())
        queue("unreadable", {"Your saved progress cannot be read by this build", "(its save keys differ). It is left untouched,",
                             "and nothing is saved this session."});
    // Repeated failures queue nothing new, but each still calls showLater(), which draws lines
    // left waiting behind an earlier panel, if there are any.
    KeyValueStore::setWriteFailureListener([] {
        queue("not_saving", {"Your progress is not being saved:", "the disk may be full or the save file read-only."});
        showLater();
    });
}

void StoreNotice::showPendingOn(blib::Node* parent) { showPanel(parent); }

const std::vector<std::string>& StoreNotice::shown() { return state().shown; }
