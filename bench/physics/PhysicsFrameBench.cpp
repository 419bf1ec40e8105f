// One level frame (three sub-steps of 1/180 s) on a full board: 11 x 16 board bubbles on a grid node,
// twenty bubbles falling through them into the bins, the walls, floors and sensors of the level. The
// baseline steps the same shapes in a bare Chipmunk space, to show what our layer adds.
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using blib::Node;
using blib::PhysicsBody;
using blib::RefPtr;
using blib::Vec2;

constexpr int kRows = 16, kCols = 11, kFalling = 20;

// cat, test and col become the body's category, contact-test and collision masks, which match by
// shared bits: category 3 shares one with board bubbles (1) and falling ones (2), category 2 with
// falling ones only.
struct Edge {
    Vec2 a, b;
    int tag;
    uint32_t cat, test, col;
};
const Edge kEdges[] = {
    {{0, 0}, {0, 840}, 1, 3, 3, 3},       {{616, 0}, {616, 840}, 1, 3, 3, 3},
    {{0, 840}, {616, 840}, 2, 3, 3, 3},   {{0, 0}, {616, 0}, 2, 3, 3, 0},
    {{20, -80}, {116, -90}, 10, 2, 0, 2}, {{154, -90}, {240, -80}, 10, 2, 0, 2},
    {{272, -80}, {348, -80}, 10, 2, 0, 2}, {{382, -80}, {468, -90}, 10, 2, 0, 2},
    {{21, -90}, {115, -90}, 12, 2, 2, 0}, {{155, -90}, {239, -90}, 13, 2, 2, 0},
    {{273, -90}, {347, -90}, 14, 2, 2, 0}, {{383, -90}, {467, -90}, 15, 2, 2, 0},
};

// Odd rows shift right by one radius, and rows lie 28 times the square root of 3 apart, so
// neighbours just touch at 56 between centres. Row 0, column 0 is at (28, 812), touching the wall
// x = 0 and the ceiling y = 840; row 1, column 0 is at (56, 763.5).
Vec2 cellCentre(int r, int c) { return {28.0f + 56 * c + (r % 2) * 28.0f, 812.0f - 48.49742f * r}; }
// A slanting line inside the walls, from (40, 500) for bubble 0 to (553, 329) for bubble 19.
// Neighbours start about 28.5 apart, so their circles overlap.
Vec2 fallStart(int i) { return {40.0f + 27 * i, 500.0f - 9 * i}; }

// Members are destroyed in reverse order, so the pool exists before grid is created and outlives
// the world and the nodes. The pointers in falling own nothing.
struct Level {
    blib::AutoreleasePool pool;
    RefPtr<Node> grid = Node::create();
    blib::PhysicsWorld world;
    std::vector<RefPtr<Node>> nodes;
    std::vector<PhysicsBody*> falling;
    int reports = 0;

    Level() {
        world.setGravity({0, -1200});
        for (const Edge& e : kEdges) {
            auto* b = PhysicsBody::createEdgeSegment(e.a, e.b, {0.1f, 1.0f, 0});
            b->setTag(e.tag);
            b->setCategoryBitmask(e.cat);
            b->setContactTestBitmask(e.test);
            b->setCollisionBitmask(e.col);
            world.addBody(b);
        }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols - (r % 2); ++c) bubble(cellCentre(r, c), 4, 1, false);
        for (int i = 0; i < kFalling; ++i) falling.push_back(bubble(fallStart(i), 5, 2, true));
        // Counts every report, then returns false if either body is a board bubble (tag 4). The
        // lambda captures this, so a Level must stay where it was built.
        world.addContactListener([this](blib::PhysicsContact& c) {
            ++reports;
            return c.getBodyA()->getTag() != 4 && c.getBodyB()->getTag() != 4;
        });
    }

    PhysicsBody* bubble(Vec2 at, int tag, uint32_t masks, bool gravity) {
        RefPtr<Node> n = Node::create();
        n->setPosition(at);
        grid->addChild(n.get());
        auto* b = PhysicsBody::createCircle(28, {0.1f, 0.7f, 0});
        b->setTag(tag);
        b->setCategoryBitmask(masks);
        b->setContactTestBitmask(masks);
        b->setCollisionBitmask(masks);
        b->setGroup(-1);
        b->setGravityEnable(gravity);
        b->setRotationEnable(false);
        b->setNode(n.get());
        world.addBody(b);
        nodes.push_back(n);
        return b;
    }

    // Bubbles that fell out of the level start again at the top, so every frame looks alike.
    void recycle() {
        for (int i = 0; i < kFalling; ++i)
            if (falling[i]->getPosition().y < -200) {
                // Without the velocity reset the bubble would start over at the speed it gathered
                // while falling.
                falling[i]->setPosition(fallStart(i));
                falling[i]->setVelocity({0, 0});
            }
    }
};

void BM_LevelFrame(benchmark::State& state) {
    Level level;
    for (auto _ : state) {
        for (int s = 0; s < 3; ++s) level.world.step(1.0f / 180.0f);
        level.recycle();
    }
    // Divides the running total by the iterations, which gives reports per frame.
    state.counters["reports"] = benchmark::Counter(level.reports, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LevelFrame);

cpBool collideAlways(cpArbiter*, cpSpace*, cpDataPointer) { return cpTrue; }

// Chipmunk calls this each step to update a body's velocity; passing cpvzero on instead of the
// space's gravity keeps board bubbles from falling, while damping still applies.
void zeroGravity(cpBody* body, cpVect, cpFloat damping, cpFloat dt) { cpBodyUpdateVelocity(body, cpvzero, damping, dt); }

void BM_BareChipmunkFrame(benchmark::State& state) {
    cpSpace* space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0, -1200));
    cpSpaceAddDefaultCollisionHandler(space)->beginFunc = collideAlways;
    std::vector<cpShape*> shapes;
    std::vector<cpBody*> bodies;
    cpBody* ground = cpSpaceGetStaticBody(space);
    for (const Edge& e : kEdges) {
        cpShape* s = cpSpaceAddShape(space, cpSegmentShapeNew(ground, cpv(e.a.x, e.a.y), cpv(e.b.x, e.b.y), 0.5));
        cpShapeSetFilter(s, cpShapeFilterNew(CP_NO_GROUP, e.cat, e.col | e.test));
        cpShapeSetElasticity(s, 1.0);
        shapes.push_back(s);
    }
    auto add = [&](Vec2 at, cpBitmask masks, bool gravity) {
        // Mass is 0.1 times the circle's area, about 246.3. The infinite moment keeps the body
        // from turning, as setRotationEnable(false) does in Level.
        cpBody* b = cpSpaceAddBody(space, cpBodyNew(0.1 * 3.14159265 * 28 * 28, INFINITY));
        cpBodySetPosition(b, cpv(at.x, at.y));
        if (!gravity) cpBodySetVelocityUpdateFunc(b, zeroGravity);
        cpShape* s = cpSpaceAddShape(space, cpCircleShapeNew(b, 28, cpvzero));
        // Shapes in the same non-zero group never collide in Chipmunk, so circles meet only the
        // edges.
        cpShapeSetFilter(s, cpShapeFilterNew(1, masks, masks));
        cpShapeSetElasticity(s, 0.7);
        bodies.push_back(b);
        shapes.push_back(s);
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols - (r % 2); ++c) add(cellCentre(r, c), 1, false);
    for (int i = 0; i < kFalling; ++i) add(fallStart(i), 2, true);
    // Relies on the falling bubbles being added last: 8 rows of 11 and 8 of 10 make 168 board
    // bodies, so the first falling one has index 168.
    const size_t firstFalling = bodies.size() - kFalling;
    for (auto _ : state) {
        for (int s = 0; s < 3; ++s) cpSpaceStep(space, 1.0 / 180.0);
        for (int i = 0; i < kFalling; ++i) {
            cpBody* b = bodies[firstFalling + i];
            if (cpBodyGetPosition(b).y < -200) {
                const Vec2 p = fallStart(i);
                cpBodySetPosition(b, cpv(p.x, p.y));
                cpBodySetVelocity(b, cpvzero);
            }
        }
    }
    // cpSpaceFree does not free what was added to the space. Shapes go before the bodies they
    // point to, and the space goes last; its own static body, ground, is not in bodies.
    for (cpShape* s : shapes) {
        cpSpaceRemoveShape(space, s);
        cpShapeFree(s);
    }
    for (cpBody* b : bodies) {
        cpSpaceRemoveBody(space, b);
        cpBodyFree(b);
    }
    cpSpaceFree(space);
}
BENCHMARK(BM_BareChipmunkFrame);

}  // namespace

BENCHMARK_MAIN();
