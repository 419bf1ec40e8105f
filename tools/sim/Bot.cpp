#include "tools/sim/Bot.h"

#include <cmath>
#include <set>
#include <vector>

#include "engine/platform/Random.h"
#include "game/battle/AimPath.h"
#include "game/battle/Battle.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"

using blib::Vec2;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kReach = 600;  // how far from the launcher the finger goes; only the direction matters

Vec2 fingerAt(float degrees) {
    const float a = degrees * kPi / 180;
    return Battle::S + Vec2(std::cos(a), std::sin(a)) * kReach;
}

// Aims from just above one wall to just above the other, two degrees apart.
std::vector<float> candidateAngles() {
    std::vector<float> out;
    for (float d = 8; d <= 172; d += 2) out.push_back(d);
    return out;
}

class RandomBot final : public Bot {
public:
    Vec2 chooseAim(Battle&) override { return fingerAt(20 + blib::Random::uniform01() * 140); }
};

// Takes the aim whose cell joins the largest group of the shot's colour: a group of three or more first,
// then a pair, then the fewest wall bounces; equal aims are chosen between at random.
class GreedyBot final : public Bot {
public:
    Vec2 chooseAim(Battle& battle) override {
        const Stage* stage = battle.stage;
        const BLIB* shot = battle.current();
        if (!stage || !shot) return fingerAt(90);
        std::vector<float> best;
        int bestValue = -1000;
        // Traced without drawing: the aim's dots and the launcher's turn are the touch's business.
        for (float angle : candidateAngles()) {
            const AimPath path = battle.tracePath(Battle::S, fingerAt(angle));
            if (!path.valid) continue;
            const int value = worth(*stage, battle, path.target, shot->value) - static_cast<int>(path.bounces.size());
            if (value > bestValue) {
                bestValue = value;
                best.clear();
            }
            if (value == bestValue) best.push_back(angle);
        }
        if (best.empty()) return fingerAt(90);
        return fingerAt(best[static_cast<size_t>(blib::Random::intRange(0, static_cast<int>(best.size()) - 1))]);
    }

private:
    // The group the shot would join at the aim's target cell `start`.
    static int worth(const Stage& stage, const Battle& battle, RC start, uint8_t colour) {
        if (colour > 5) return 50;  // specials act wherever they land
        const auto type = static_cast<FirstRowType>(stage.proto.firstRowType);
        const uint32_t rows = static_cast<uint32_t>(stage.grid.size());
        std::set<std::pair<uint16_t, uint16_t>> seen{{start.row, start.col}};
        std::vector<RC> todo{start};
        int size = 1;
        while (!todo.empty()) {
            const RC at = todo.back();
            todo.pop_back();
            std::vector<RC> ring;
            findCircleRc(at, battle.firstBodyRow(), rows == 0 ? 0 : rows - 1, type, 1, ring);
            for (const RC& n : ring) {
                if (n.row >= rows || n.col >= stage.grid[n.row].size()) continue;
                const BLIB* b = stage.grid[n.row][n.col];
                if (!b || b->value != colour || b->buff == BUFF_HIDE || b->buff == BUFF_FROZEN) continue;
                if (!seen.insert({n.row, n.col}).second) continue;
                ++size;
                todo.push_back(n);
            }
        }
        return size >= 3 ? 100 + size : size * 10;
    }
};
}  // namespace

std::unique_ptr<Bot> Bot::create(const std::string& name) {
    if (name == "greedy") return std::make_unique<GreedyBot>();
    if (name == "random") return std::make_unique<RandomBot>();
    return nullptr;
}
