/*
 * Builds a scene that shows the engine's node kinds side by side in a grid of titled cells.
 * create() settles the asset folder and calls init(), which writes the pictures there, makes the
 * folder searchable, loads the sprite sheet and then runs the add methods. Those get a centre node
 * from cell() and hang their samples on it, mostly through place(), with positions relative to the
 * cell's centre. The order in init() matters: the samples load files by bare name and cell() needs
 * the computed cell size.
 */
#include "engine/gallery/GalleryScene.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/core/ActionEase.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/fx/Animate.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonBatchNode.h"
#include "engine/gallery/GalleryAssets.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/GreyOut.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/MenuItem.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/TextField.h"

namespace blib {
namespace {
// The add methods fill all 18 cells, one sample group each; another group needs another row here.
constexpr int kColumns = 3, kRows = 6;
const Color4B kTitle{40, 40, 60, 255};

std::string defaultAssetDir() {
    const std::string& w = FileUtils::getInstance()->getWritablePath();
    // Joined without a separator, so the writable path has to end in a slash.
    if (!w.empty()) return w + "gallery/";
    return (std::filesystem::temp_directory_path() / "blib-gallery").string() + "/";
}

template <class T>
T* place(Node* parent, T* node, Vec2 at) {
    // Factories that give null for a missing picture can be passed straight in: the sample is left
    // out and the caller gets null back. The template keeps the node's own type, so callers can go
    // on configuring it.
    if (!node) return nullptr;
    node->setPosition(at);
    parent->addChild(node);
    return node;
}
}  // namespace

GalleryScene* GalleryScene::create(const std::string& assetDir) {
    auto* g = new GalleryScene();
    // Set before init(), which writes into this folder. It is never empty after this line, so
    // back() below is valid, and the closing slash lets file names be appended directly.
    g->m_assetDir = assetDir.empty() ? defaultAssetDir() : assetDir;
    if (g->m_assetDir.back() != '/') g->m_assetDir += '/';
    g->init();
    g->autorelease();
    return g;
}

bool GalleryScene::init() {
    Scene::init();
    setSceneName("gallery");
    // A failed write is only reported; the scene is still built, with whatever pictures can be
    // found.
    if (!GalleryAssets::writeAll(m_assetDir))
        std::fprintf(stderr, "gallery: cannot write its pictures to %s\n", m_assetDir.c_str());
    auto* files = FileUtils::getInstance();
    const auto& paths = files->getSearchPaths();
    // The search paths belong to the shared FileUtils and outlive the scene, so opening the
    // gallery again must not add the folder twice.
    if (std::find(paths.begin(), paths.end(), m_assetDir) == paths.end()) files->addSearchPath(m_assetDir);
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("g_sheet.plist");

    const Size size = Director::getInstance()->getVisibleSize();
    // cell() reads both values, so they are set before any of the add methods run.
    m_cellW = size.width / kColumns;
    m_cellH = size.height / kRows;
    // The backdrop is at -10, cell frames at -5, samples at 0 and titles at 5, so a title stays
    // above its sample.
    addChild(LayerColor::create(Color4B{238, 232, 220, 255}, size.width, size.height), -10);
    addSprites();
    addLayersAndSlices();
    addClipAndGrey();
    addText();
    addWidgets();
    addEffects();
    addGameAssets();
    return true;
}

// A framed cell at (column, row), row 0 at the top; returns a node at the cell's centre.
Node* GalleryScene::cell(int column, int row, const std::string& title, bool dark) {
    // y grows upwards while rows count from the top, so the row is flipped. In a 600×900 view
    // cells are 200×150, and cell (0, 0) has its corner at (0, 750) and its centre node at (100,
    // 817), 8 below the true middle to leave room for the title.
    const Vec2 corner(column * m_cellW, (kRows - 1 - row) * m_cellH);
    auto* frame = LayerColor::create(dark ? Color4B{30, 34, 52, 255} : Color4B{255, 255, 255, 255}, m_cellW - 6, m_cellH - 6);
    // 3 px on each side leave a 6 px gap between neighbouring frames.
    frame->setPosition(corner + Vec2(3, 3));
    addChild(frame, -5);
    auto* label = Label::createWithSystemFont(title, "DejaVu Sans Bold", 15);
    label->setTextColor(dark ? Color4B{230, 230, 240, 255} : kTitle);
    label->setAnchorPoint({0, 1});
    label->setPosition(corner + Vec2(10, m_cellH - 8));
    addChild(label, 5);
    Node* centre = Node::create();
    centre->setPosition(corner + Vec2(m_cellW / 2, m_cellH / 2 - 8));
    addChild(centre);
    return centre;
}

void GalleryScene::addSprites() {
    Node* c = cell(0, 0, "sprites");
    place(c, Sprite::createWithSpriteFrameName(GalleryAssets::BALL), {-60, 0});
    if (Sprite* s = place(c, Sprite::createWithSpriteFrameName(GalleryAssets::BALL), {0, 0})) {
        s->setRotation(30);
        s->setOpacity(128);
        s->setScale(1.2f, 0.8f);
    }
    // The arrow is stored turned on the sheet, so this pair shows at a glance whether it is turned
    // back, both flipped and plain: each should lie flat, pointing opposite ways.
    if (Sprite* s = place(c, Sprite::createWithSpriteFrameName(GalleryAssets::ARROW), {60, 20})) s->setFlippedX(true);
    place(c, Sprite::createWithSpriteFrameName(GalleryAssets::ARROW), {60, -25});

    Node* a = cell(1, 0, "frame animation");
    Animation* anim = Animation::create();
    // The names are those GalleryAssets::writeAll() gives its frames. Six frames of 0.1 seconds
    // make one turn of the dot take 0.6 seconds.
    for (int i = 0; i < GalleryAssets::ANIM_FRAMES; ++i)
        anim->addSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName("g_anim_" + std::to_string(i)));
    anim->setDelayPerUnit(0.1f);
    if (Sprite* s = place(a, Sprite::createWithSpriteFrameName("g_anim_0"), {0, 0})) {
        s->setScale(1.6f);
        s->runAction(RepeatForever::create(Animate::create(anim)));
    }
}

void GalleryScene::addLayersAndSlices() {
    Node* c = cell(2, 0, "colour layer");
    auto* layer = LayerColor::create(Color4B{204, 121, 167, 200}, 120, 60);
    // Placed by its lower-left corner, so half of 120×60 is subtracted to centre it. The inner
    // layer is centred the same way: (120 - 50) / 2 = 35 and (60 - 30) / 2 = 15.
    layer->setPosition(-60, -30);
    c->addChild(layer);
    auto* inner = LayerColor::create(Color4B{86, 180, 233, 255}, 50, 30);
    inner->setPosition(35, 15);
    layer->addChild(inner);

    Node* n = cell(0, 1, "nine-slice");
    // The panel is 48 px wide with corners of radius 14, so 16 px caps hold the corners whole and
    // only the middle 16 px stretch. At 60×60 the middle grows to 28×28, in the sample below to
    // 78×48.
    if (auto* s = Scale9Sprite::createWithSpriteFrameName(GalleryAssets::PANEL, Rect(16, 16, 16, 16))) {
        s->setPreferredSize(Size(60, 60));
        place(n, s, {-55, 0});
    }
    if (auto* s = Scale9Sprite::createWithSpriteFrameName(GalleryAssets::PANEL, Rect(16, 16, 16, 16))) {
        s->setPreferredSize(Size(110, 80));
        place(n, s, {40, 0});
    }
}

void GalleryScene::addClipAndGrey() {
    Node* c = cell(1, 1, "clipping");
    // The star is the stencil: children of this node show only where the star covers them. The
    // layer and the particles are therefore added to clip and not to the cell.
    auto* clip = ClippingNode::create(Sprite::createWithSpriteFrameName(GalleryAssets::STAR));
    c->addChild(clip);
    auto* stripes = LayerColor::create(Color4B{0, 158, 115, 255}, 110, 110);
    stripes->setPosition(-55, -55);
    clip->addChild(stripes);
    if (ParticleSystem* p = ParticleSystem::create("g_fx.plist")) {
        p->setPosition(0, -40);
        clip->addChild(p);
    }

    Node* g = cell(2, 1, "grey-out");
    Node* coloured = place(g, Sprite::createWithSpriteFrameName(GalleryAssets::BUTTON), {0, 22});
    Node* greyed = place(g, Sprite::createWithSpriteFrameName(GalleryAssets::BUTTON), {0, -30});
    // Either button is null when its frame is missing. The ball is a child in the button's own
    // 160×64 space, so (130, 32) puts it near the right end, and it shrinks with the button.
    for (Node* b : {coloured, greyed})
        if (b) {
            b->setScale(0.7f);
            place(b, Sprite::createWithSpriteFrameName(GalleryAssets::BALL), {130, 32});
        }
    GreyOut::apply(greyed);
}

void GalleryScene::addText() {
    Node* c = cell(0, 2, "text");
    auto* plain = place(c, Label::createWithSystemFont("DejaVu Sans 22", "", 22), {0, 25});
    if (plain) plain->setTextColor(Color4B{40, 40, 60, 255});
    auto* bold = place(c, Label::createWithSystemFont("Bold + outline", "DejaVu Sans Bold", 24), {0, -20});
    if (bold) bold->enableOutline(Color4B{60, 30, 0, 255}, 2);

    Node* t = cell(1, 2, "text field");
    auto* field = TextField::create("tap and type", "", 22);
    field->setPlaceHolderColor(Color3B::ORANGE);
    field->setTextColor(Color4B{0, 0, 0, 255});
    place(t, field, {0, 0});
    // Kept so that getTypedText() can find the field later.
    m_textField = field;
}

std::string GalleryScene::getTypedText() const {
    // The cast gives null both for a null pointer and for a node of another type, and either
    // yields an empty string.
    auto* f = dynamic_cast<TextField*>(m_textField);
    return f ? f->getString() : std::string();
}

void GalleryScene::addWidgets() {
    Node* c = cell(2, 2, "button, check box");
    if (auto* b = Button::create(GalleryAssets::BUTTON)) {
        b->setZoomScale(-0.1f);
        b->setScale(0.7f);
        // The listener works on the sender it is given instead of capturing the button. A full
        // turn ends at the angle it started from.
        b->addClickEventListener([](Ref* sender) { static_cast<Node*>(sender)->runAction(RotateBy::create(0.3f, 360)); });
        place(c, b, {-25, 20});
    }
    if (auto* box = CheckBox::create(GalleryAssets::BOX, GalleryAssets::CHECK)) {
        box->setSelected(true);
        place(c, box, {65, 20});
    }
    if (auto* img = ImageView::create(GalleryAssets::BALL)) {
        img->setTouchEnabled(true);
        // A jump with no displacement: the picture rises 20 and lands where it was.
        img->addClickEventListener([](Ref* sender) { static_cast<Node*>(sender)->runAction(JumpBy::create(0.4f, {0, 0}, 20, 1)); });
        img->setScale(0.6f);
        place(c, img, {-25, -35});
    }
    // The item is just a touch area of 50×40, so the label placed at the same spot below makes it
    // visible. The action runs on the parent, which makes the whole cell content swell to 1.1 and
    // return to 1 in 0.2 seconds.
    auto* area = MenuItem::create(Size(50, 40), [](Ref* sender) {
        static_cast<Node*>(sender)->getParent()->runAction(Sequence::create({ScaleTo::create(0.1f, 1.1f), ScaleTo::create(0.1f, 1.0f)}));
    });
    place(c, area, {65, -35});
    if (auto* hint = Label::createWithSystemFont("(menu item)", "", 11)) {
        hint->setTextColor(kTitle);
        place(c, hint, {65, -35});
    }

    Node* s = cell(0, 3, "scroll view");
    auto* scroll = ScrollView::create();
    scroll->setContentSize(Size(m_cellW - 30, m_cellH - 40));
    // Eight slots of 44 give an inner height of 352, whatever the height of the visible window.
    scroll->setInnerContainerSize(Size(m_cellW - 30, 8 * 44.0f));
    scroll->setPosition(-(m_cellW - 30) / 2, -(m_cellH - 40) / 2);
    s->addChild(scroll);
    for (int i = 0; i < 8; ++i) {
        auto* row = Scale9Sprite::createWithSpriteFrameName(GalleryAssets::PANEL, Rect(16, 16, 16, 16));
        // The rows share one frame, so if it is missing for one it is missing for the rest.
        if (!row) break;
        row->setPreferredSize(Size(m_cellW - 50, 38));
        // Counts down from the top: row 0 is centred at 352 - 22 = 330 and row 7 at 22. Panels of
        // 38 in slots of 44 leave gaps of 6.
        row->setPosition((m_cellW - 30) / 2, 8 * 44.0f - 22 - i * 44.0f);
        scroll->addChild(row);
        auto* label = Label::createWithSystemFont("row " + std::to_string(i + 1), "", 16);
        label->setTextColor(kTitle);
        // In the row's own space, where 19 is half its height of 38.
        label->setPosition((m_cellW - 50) / 2, 19);
        row->addChild(label);
    }

    Node* l = cell(1, 3, "loading bar");
    if (auto* bar = LoadingBar::create(GalleryAssets::BAR, TextureResType::PLIST, 60)) {
        // Brings the 300 px bar down to 180 px.
        bar->setScale(0.6f);
        place(l, bar, {0, 0});
    }
}

void GalleryScene::addEffects() {
    // Dark, because additive particles only brighten what is behind them and would vanish on
    // white.
    Node* p = cell(2, 3, "particles (additive)", true);
    if (ParticleSystem* fx = ParticleSystem::create("g_fx.plist")) place(p, fx, {0, -40});

    Node* k = cell(0, 4, "skeleton");
    if (auto* sk = SkeletonAnimation::createWithJsonFile("g_skel.json", "g_skel.atlas")) {
        sk->setAnimation(0, "run", true);
        sk->setScale(0.6f);
        place(k, sk, {0, -45});
    }

    Node* b = cell(1, 4, "skeleton batch");
    auto* batch = SkeletonBatchNode::create(64);
    b->addChild(batch);
    // The skeletons stand at x = -60, -20, 20 and 60 and run at 0.5, 0.75, 1 and 1.25 times normal
    // speed. Even ones play "run" and odd ones "pop", so one batch holds different poses. They are
    // added to the batch, not to the cell.
    for (int i = 0; i < 4; ++i) {
        auto* sk = SkeletonAnimation::createWithJsonFile("g_skel.json", "g_skel.atlas");
        if (!sk) break;
        sk->setScale(0.35f);
        sk->setPosition(-60 + i * 40.0f, -40);
        sk->setTimeScale(0.5f + 0.25f * i);
        sk->setAnimation(0, i % 2 ? "pop" : "run", true);
        batch->addChild(sk);
    }
}

void GalleryScene::addGameAssets() {
    Node* c = cell(2, 4, "game assets");
    auto* frames = SpriteFrameCache::getInstance();
    // Counts the samples that could be made from the game's own files, which may be absent; the
    // fallback label appears only if it stays 0.
    int shown = 0;
    if (frames->addSpriteFramesWithFile("base.plist"))
        if (auto* d = Scale9Sprite::createWithSpriteFrameName("dialog_1", Rect(40, 40, 1, 1))) {
            d->setPreferredSize(Size(150, 90));
            place(c, d, {0, 0});
            ++shown;
        }
    // Items are looked up one by one, so a missing one leaves a gap at its place. The x positions
    // run from -53 to 55.
    if (frames->addSpriteFramesWithFile("fight.plist"))
        for (int i = 1; i <= 5; ++i)
            if (Sprite* s = place(c, Sprite::createWithSpriteFrameName("item_" + std::to_string(i)), {-80 + i * 27.0f, 0})) {
                s->setScale(0.45f);
                ++shown;
            }
    // Checked first, so that no load is tried when the file is absent.
    if (FileUtils::getInstance()->isFileExist("e_star.json"))
        if (auto* sk = SkeletonAnimation::createWithJsonFile("e_star.json", "e_star.atlas")) {
            sk->setAnimation(0, "run", true);
            place(c, sk, {0, -30});
            ++shown;
        }
    if (!shown)
        if (auto* l = Label::createWithSystemFont("(none in resources)", "", 13)) {
            l->setTextColor(kTitle);
            place(c, l, {0, 0});
        }
    // The last row: what ties it together, a burst that removes itself and a one-shot skeleton.
    Node* r = cell(0, 5, "self-removing bursts", true);
    auto* burst = Node::create();
    place(r, burst, {0, 0});
    // The timer sits on the burst node itself, which is also what the callback captures. It first
    // fires after 0.2 seconds and then once a second.
    burst->schedule([burst](float) {
        if (ParticleSystem* fx = ParticleSystem::create("g_burst.plist")) {
            // Without this a finished emitter would stay behind every second. An emitter sends
            // particles for 0.3 seconds and they live about 0.6, so it is done roughly when the
            // next one starts.
            fx->setAutoRemoveOnFinish(true);
            place(burst, fx, {0, 0});
        }
    }, 1.0f, Scheduler::REPEAT_FOREVER, 0.2f, "burst");
    Node* note = cell(1, 5, "blib gallery");
    if (auto* l = Label::createWithSystemFont("every node kind", "", 15)) {
        l->setTextColor(kTitle);
        place(note, l, {0, 0});
    }
    Node* pop = cell(2, 5, "skeleton, queued");
    if (auto* sk = SkeletonAnimation::createWithJsonFile("g_skel.json", "g_skel.atlas")) {
        sk->setScale(0.5f);
        // "pop" plays once, for 0.5 seconds, and the queued "run" then takes over and loops. The
        // queued call has to come second, as it follows what is already on track 0.
        sk->setAnimation(0, "pop", false);
        sk->addAnimation(0, "run", true);
        place(pop, sk, {0, -40});
    }
}

}  // namespace blib
