#include "game/battle/AimPath.h"

using blib::Vec2;

namespace {
constexpr float kRayStart = 48;     // the first step looked at lies this far from the launcher
constexpr float kHitDistance = 31;  // a step closer than this to a cell's centre is in that cell
// An accepted aim rises by at least 54 units a leg, so it meets the board long before this many walls; the
// bound only keeps a numerical accident from freezing the game.
constexpr int kMaxLegs = 32;

// Follows one leg from `start` by unit steps `d`; `out` ends as the leg's end. True when the leg ended at
// a wall (the path goes on mirrored), false when it ended on the board.
bool followLeg(Vec2 start, Vec2 d, const AimLimits& limits, const AimBoard& board, AimPath& path, Vec2& out) {
    const float right = limits.width - limits.wallMargin;
    const uint16_t rows = board.rows();
    Vec2 p = start;
    for (;;) {
        p += d;
        if (p.x <= limits.wallMargin || p.x >= right) {
            // The same test as the line above: a step that lands exactly on the left margin is the left wall.
            const float x = p.x <= limits.wallMargin ? limits.wallMargin : right;
            out = Vec2(x, (x - start.x) / d.x * d.y + start.y);
            path.bounces.push_back(out);
            return true;
        }
        if (p.y <= limits.bottom) continue;
        if (p.y > limits.ceiling) {
            const Vec2 end((limits.ceiling - start.y) * d.x / d.y + start.x, limits.ceiling);
            out = end;
            const RC cell = board.cellUnder(end);
            if (cell.row >= rows || !board.occupied(cell)) path.target = cell;
            return false;
        }
        const RC cell = board.cellUnder(p);
        if (board.centreDistance(cell, p) > kHitDistance) continue;
        if (cell.row < rows && board.occupied(cell)) {
            path.aimedId = board.idAt(cell);
            return false;
        }
        out = p;
        path.target = cell;
    }
}
}  // namespace

AimPath traceAim(Vec2 from, Vec2 to, const AimLimits& limits, const AimBoard& board) {
    AimPath path;
    const Vec2 aim = to - from;
    const float k = aim.y / aim.x;
    const float xw = aim.x < 0 ? limits.wallMargin : limits.width - limits.wallMargin;
    const float yw = k * (xw - from.x) + from.y;
    // The comparison is written so that a NaN (a zero aim) is refused too.
    if (!(yw > limits.lowestWallHit) || (aim.x == 0 && aim.y == 0)) return path;
    path.valid = true;
    // Where the first leg meets a wall or the ceiling; the legs below replace it, except when the very first
    // step already runs into a bubble.
    path.end = yw > limits.ceiling ? Vec2((limits.ceiling - from.y) / k + from.x, limits.ceiling) : Vec2(xw, yw);
    path.dir = aim.normalized();
    Vec2 p = from + path.dir * kRayStart;
    Vec2 d = path.dir;
    int legs = 0;
    bool atWall;
    do {
        atWall = followLeg(p, d, limits, board, path, path.end);
        d.x = -d.x;
        p = path.end + d;
    } while (atWall && ++legs < kMaxLegs);
    return path;
}
