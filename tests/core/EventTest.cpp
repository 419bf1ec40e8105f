/*
 * Sends touches, keys and custom events through the director's dispatcher and checks which
 * listeners hear them and in what order. A helper attaches a logging touch listener to a node,
 * another sends a began and an ended touch, and the entries collect in one list that a test
 * compares as a whole. Callbacks run before a dispatch call returns, so the checks follow directly
 * with no frame in between. Scene-graph listeners are ranked by the draw order of their nodes,
 * fixed ones by a number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Node.h"
#include "tests/core/CoreFixture.h"

using namespace blib;

namespace {
class EventTest : public CoreFixture {
protected:
    EventDispatcher* events() { return director->getEventDispatcher(); }

    // A node with a touch listener that records its name when it hears a phase.
    EventListenerTouchOneByOne* listen(Node* n, const std::string& name, bool claim, bool swallow) {
        // The callbacks copy name and claim, because name refers to a temporary string that is
        // gone once this call returns.
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [=, this](Touch*, void*) {
            heard.push_back(name + ":began");
            // The claim decides whether this listener gets the later phases of the touch: with
            // false it logs began and no ended.
            return claim;
        };
        l->onTouchEnded = [=, this](Touch*, void*) { heard.push_back(name + ":ended"); };
        events()->addEventListenerWithSceneGraphPriority(l, n);
        return l;
    }
    void tap(Vec2 p = {10, 10}) {
        events()->dispatchTouchBegan(0, p);
        events()->dispatchTouchEnded(0, p);
    }
    std::vector<std::string> heard;
};
}  // namespace

TEST_F(EventTest, TopmostSwallowingListenerTakesTheTap) {
    Node* back = Node::create();
    Node* front = Node::create();
    scene->addChild(front, 5);
    scene->addChild(back, 1);  // added later but drawn below
    listen(back, "back", true, true);
    listen(front, "front", true, true);
    tap();
    // Back would claim the touch too, yet it does not even hear began, because front swallowed it
    // first.
    EXPECT_EQ(heard, (std::vector<std::string>{"front:began", "front:ended"}));
}

TEST_F(EventTest, NonSwallowingClaimersAllHearTheEnd) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);  // same z: b arrived later, so it is on top
    listen(a, "a", true, false);
    listen(b, "b", true, false);
    tap();
    // Each phase runs topmost first through all the claimers, so both begans come before the first
    // ended.
    EXPECT_EQ(heard, (std::vector<std::string>{"b:began", "a:began", "b:ended", "a:ended"}));
}

TEST_F(EventTest, FixedPrioritiesSurroundTheSceneGraph) {
    Node* n = Node::create();
    scene->addChild(n);
    listen(n, "node", false, false);
    // Registers a listener that logs and declines, so the touch goes on to whoever is next.
    auto fixed = [&](int p, const std::string& name) {
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [=, this](Touch*, void*) {
            heard.push_back(name);
            return false;
        };
        events()->addEventListenerWithFixedPriority(l, p);
    };
    // Late is registered before early, so the expected order can come only from the priorities:
    // negative before the scene graph, positive after it.
    fixed(10, "late");
    fixed(-5, "early");
    tap();
    EXPECT_EQ(heard, (std::vector<std::string>{"early", "node:began", "late"}));
}

TEST_F(EventTest, PausedOrDetachedNodesDoNotHear) {
    Node* n = Node::create();
    scene->addChild(n);
    listen(n, "n", true, true);
    n->pause();
    tap();
    EXPECT_TRUE(heard.empty());
    n->resume();
    // The test holds its own reference while the node has no parent, and gives it back once the
    // scene owns the node again.
    n->retain();
    // Passing false keeps the listener registered, which is why the node hears again after it is
    // re-added without another listen().
    n->removeFromParentAndCleanup(false);
    tap();
    EXPECT_TRUE(heard.empty());
    scene->addChild(n);
    n->release();
    tap();
    // Two entries are the began and ended of the last tap alone; the two unheard taps were
    // dropped, not queued.
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(EventTest, ListenersAddedOrRemovedDuringADispatch) {
    std::vector<std::string> got;
    // Captured by reference, since it is assigned only after the first listener's callback has
    // been made.
    EventListenerCustom* second = nullptr;
    events()->addCustomEventListener("e", [&](EventCustom*) {
        got.push_back("first");
        events()->removeEventListener(second);  // removed before its turn: it must not hear this one
        events()->addCustomEventListener("e", [&](EventCustom*) { got.push_back("added"); });
    });
    second = events()->addCustomEventListener("e", [&](EventCustom*) { got.push_back("second"); });
    events()->dispatchCustomEvent("e");
    EXPECT_EQ(got, (std::vector<std::string>{"first"}));
    got.clear();
    events()->dispatchCustomEvent("e");
    // The first listener adds one more each time; the one added last time hears now.
    EXPECT_EQ(got, (std::vector<std::string>{"first", "added"}));
}

TEST_F(EventTest, CustomEventsAreSynchronousAndCarryTheirValue) {
    int value = 42;
    void* received = nullptr;
    // The event hands back the very pointer that was passed in, so the value has to live until
    // dispatch returns.
    events()->addCustomEventListener("event_9", [&](EventCustom* e) { received = e->getUserData(); });
    events()->dispatchCustomEvent("event_9", &value);
    EXPECT_EQ(received, &value);  // before dispatch returned, no frame needed
}

TEST_F(EventTest, ATouchListenerThatRemovesItselfOnBeganIsSafe) {
    Node* n = Node::create();
    scene->addChild(n);
    auto* l = EventListenerTouchOneByOne::create();
    int began = 0;
    l->onTouchBegan = [&](Touch*, void*) {
        ++began;
        n->removeFromParentAndCleanup(true);  // removes l while it is being heard
        // Claims the touch although the listener is already gone; the claim must not bring the
        // ended phase to it.
        return true;
    };
    l->onTouchEnded = [&](Touch*, void*) { ADD_FAILURE() << "a removed listener heard the end"; };
    events()->addEventListenerWithSceneGraphPriority(l, n);
    tap();
    tap();
    EXPECT_EQ(began, 1);
}

TEST_F(EventTest, SwitchingDispatchOffDropsTouchesAndCancelsClaims) {
    Node* n = Node::create();
    scene->addChild(n);
    auto* l = listen(n, "n", true, true);
    bool cancelled = false;
    l->onTouchCancelled = [&](Touch*, void*) { cancelled = true; };
    // Only the began phase is sent, so the claim is still open when dispatch is switched off and
    // there is something to cancel.
    events()->dispatchTouchBegan(0, {1, 1});
    events()->setEnabled(false);
    EXPECT_TRUE(cancelled);
    tap();
    EXPECT_EQ(heard, (std::vector<std::string>{"n:began"}));
    events()->setEnabled(true);
    tap();
    // Three entries are the first began plus the began and ended of the last tap; the cancelled
    // touch never logged an ended.
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(EventTest, AKeyListenerThatStopsTheKeyIsTheLastToHearIt) {
    Node* n = Node::create();
    scene->addChild(n);
    auto keys = [this](const std::string& name, bool stop) {
        auto* l = EventListenerKeyboard::create();
        l->onKeyPressed = [=, this](KeyCode k, void* e) {
            heard.push_back(name);
            auto* event = static_cast<EventKeyboard*>(e);
            EXPECT_EQ(event->getKeyCode(), k);
            // Stopping ENTER alone lets SPACE show that a stop holds for one event and does not
            // carry over to the next.
            if (stop && k == KeyCode::ENTER) event->stopPropagation();
        };
        return l;
    };
    // Priority -1 puts this listener ahead of the node's, so it is in a position to stop the key.
    events()->addEventListenerWithFixedPriority(keys("first", true), -1);
    events()->addEventListenerWithSceneGraphPriority(keys("node", false), n);
    events()->dispatchKey(KeyCode::ENTER, true);
    events()->dispatchKey(KeyCode::SPACE, true);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "first", "node"}));
}

TEST_F(EventTest, SwallowingTouchListenersAreFoundByTheirNode) {
    Node* veil = Node::create();
    Node* open = Node::create();
    scene->addChild(veil);
    scene->addChild(open);
    EventListenerTouchOneByOne* l = listen(veil, "veil", true, true);
    listen(open, "open", true, false);
    EXPECT_TRUE(events()->hasSwallowingTouchListener(veil));
    EXPECT_FALSE(events()->hasSwallowingTouchListener(open));
    // A disabled listener no longer counts, though it is still registered and still set to
    // swallow.
    l->setEnabled(false);
    EXPECT_FALSE(events()->hasSwallowingTouchListener(veil));
}
