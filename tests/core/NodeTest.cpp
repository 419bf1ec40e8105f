/*
 * Checks the node tree and the scene stack: reference counts, lifecycle calls, draw order,
 * coordinate conversion, cascading colour and opacity, and scene changes. Probe nodes write their
 * enter, exit, cleanup and destruction into a log owned by the test, so the order of calls can be
 * compared as one list. New nodes are held by the autorelease pool until a frame drains it, so a
 * node needs a parent or another owner before the next frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "tests/core/CoreFixture.h"

using namespace blib;

class NodeTest : public CoreFixture {};

namespace {
// Counts its lifecycle calls and its destruction.
class Probe : public Node {
public:
    static Probe* create(std::vector<std::string>* log, const std::string& name) {
        auto* p = new Probe(log, name);
        // The reference from new passes to the pool, so a probe nobody retains is freed at the
        // next drain.
        p->autorelease();
        return p;
    }
    void onEnter() override {
        Node::onEnter();
        m_log->push_back(m_name + ":enter");
    }
    void onExit() override {
        Node::onExit();
        m_log->push_back(m_name + ":exit");
    }
    void cleanup() override {
        Node::cleanup();
        m_log->push_back(m_name + ":cleanup");
    }
    // This body runs before the base destructor lets go of the children, so a parent logs its end
    // before a child that only it still holds.
    ~Probe() override { m_log->push_back(m_name + ":freed"); }

private:
    Probe(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // Not owned. The log must outlive the probe, because even the destructor writes to it.
    std::vector<std::string>* m_log;
    std::string m_name;
};
}  // namespace

TEST_F(NodeTest, AutoreleaseAndRetainCounts) {
    std::vector<std::string> log;
    Probe* kept = Probe::create(&log, "kept");
    Probe* dropped = Probe::create(&log, "dropped");
    // The one reference is the pool's; adding the node to the scene makes it two.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_TRUE(AutoreleasePool::current().contains(kept));
    scene->addChild(kept);
    EXPECT_EQ(kept->getReferenceCount(), 2u);
    (void)dropped;
    frame();  // the pool drains: the unparented one goes, the child stays with the parent's reference
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"kept:enter", "dropped:freed"}));
    {
        RefPtr<Probe> holder(kept);
        // The pool's reference is gone by now, so these two are the scene's and the holder's.
        // Removal takes the first, and the end of the block takes the last and frees the node.
        EXPECT_EQ(kept->getReferenceCount(), 2u);
        kept->removeFromParent();
        EXPECT_EQ(kept->getReferenceCount(), 1u);
    }
    EXPECT_EQ(log.back(), "kept:freed");
}

TEST_F(NodeTest, LifecycleRunsThroughChildrenAndCallbacksCanBeReplaced) {
    std::vector<std::string> log;
    Probe* parent = Probe::create(&log, "parent");
    parent->addChild(Probe::create(&log, "child"));
    int finished = 0, exited = 0;
    parent->setOnEnterTransitionDidFinishCallback([&] { ++finished; });
    parent->setOnExitCallback([&] { ++exited; });
    parent->setOnExitCallback([&] { exited += 10; });  // the later one replaces the first
    scene->addChild(parent);
    // The scene is already running, so the node finishes entering inside addChild, without a
    // frame.
    EXPECT_EQ(finished, 1);
    parent->removeFromParentAndCleanup(true);
    EXPECT_EQ(exited, 10);
    // Both probes are still in the pool, so neither is freed before this drain.
    frame();
    // The probe logs after the base handler, which runs the children first.
    EXPECT_EQ(log, (std::vector<std::string>{"child:enter", "parent:enter", "child:exit", "parent:exit",
                                             "child:cleanup", "parent:cleanup", "parent:freed", "child:freed"}));
}

TEST_F(NodeTest, ZOrderIsStableAmongEquals) {
    Node* p = Node::create();
    scene->addChild(p);
    std::vector<Node*> kids;
    // The expected tags are the indices sorted by these values: -1 gives 3, 0 gives 1 and 4, 1
    // gives 0 and 2, with ties in the order of adding.
    int zs[] = {1, 0, 1, -1, 0};
    for (int i = 0; i < 5; ++i) {
        Node* c = Node::create();
        c->setTag(i);
        p->addChild(c, zs[i]);
    }
    std::vector<int> order;
    p->walkInDrawOrder([&](Node* n) {
        // The walk visits the starting node as well, so it is left out here.
        if (n != p) order.push_back(n->getTag());
    });
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 0, 2}));
    EXPECT_EQ(p->getChildByTag(2)->getLocalZOrder(), 1);
}

TEST_F(NodeTest, WorldAndNodeSpaceConversionsInvertEachOther) {
    Node* outer = Node::create();
    outer->setPosition(100, 200);
    outer->setScale(2.0f);
    outer->setRotation(90);  // clockwise
    Node* inner = Node::create();
    inner->setContentSize({40, 20});
    inner->setAnchorPoint({0.5f, 0.5f});
    inner->setPosition(10, 0);
    outer->addChild(inner);
    scene->addChild(outer);
    // Inner's anchor sits 10 units right of outer's origin, scaled by 2 and turned clockwise: straight down.
    Vec2 anchorWorld = inner->convertToWorldSpaceAR({0, 0});
    // The offset (10, 0) doubles to (20, 0), turns to (0, -20) and lands at (100, 180). Measured
    // from inner's lower left corner instead of its anchor, the same call would give (80, 220).
    EXPECT_NEAR(anchorWorld.x, 100.0f, 1e-3);
    EXPECT_NEAR(anchorWorld.y, 180.0f, 1e-3);
    Vec2 back = inner->convertToNodeSpace(inner->convertToWorldSpace({3, 7}));
    EXPECT_NEAR(back.x, 3.0f, 1e-3);
    EXPECT_NEAR(back.y, 7.0f, 1e-3);
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhenAsked) {
    Node* p = Node::create();
    Node* c = Node::create();
    p->addChild(c);
    p->setOpacity(128);
    EXPECT_EQ(c->getDisplayedOpacity(), 255);
    p->setCascadeOpacityEnabled(true);
    // Switching the cascade on applies the opacity the parent already had; it need not be set
    // again.
    EXPECT_EQ(c->getDisplayedOpacity(), 128);
    c->setOpacity(128);
    // The two opacities multiply: 128 * 128 / 255 is about 64.
    EXPECT_EQ(c->getDisplayedOpacity(), 64);
    p->setCascadeColorEnabled(true);
    p->setColor({255, 0, 128});
    EXPECT_EQ(c->getDisplayedColor(), (Color3B{255, 0, 128}));
}

TEST_F(NodeTest, SceneStackPushPopReplace) {
    std::vector<std::string> log;
    auto* s2 = Scene::create();
    s2->addChild(Probe::create(&log, "s2"));
    director->pushScene(s2);
    EXPECT_EQ(director->getRunningScene(), scene);  // takes effect next frame
    frame();
    EXPECT_EQ(director->getRunningScene(), s2);
    // A push keeps the old scene on the stack but stops it running.
    EXPECT_EQ(director->getSceneStack().size(), 2u);
    EXPECT_FALSE(scene->isRunning());
    director->popScene();
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_TRUE(scene->isRunning());
    // Popping cleans the scene up and lets it go, so its child is freed within the same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"s2:enter", "s2:exit", "s2:cleanup", "s2:freed"}));
    auto* s3 = Scene::create();
    director->replaceScene(s3);
    frame();
    // Replacing swaps the top entry, so the depth stays at one where a push would make it two.
    EXPECT_EQ(director->getSceneStack().size(), 1u);
    EXPECT_EQ(director->getRunningScene(), s3);
}
