#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Bot;

// Plays stages headless through the real level code, one fresh level object and save folder per run.
class SimRunner {
public:
    struct Run {
        bool ended = false;  // the level reached its end within the frame budget
        bool won = false;
        uint32_t score = 0;
        uint32_t stars = 0;
        uint32_t shots = 0;
    };
    struct Summary {
        uint32_t stage = 0;
        uint32_t runs = 0;
        uint32_t wins = 0;
        uint32_t unfinished = 0;
        double meanScore = 0;
        double meanShots = 0;
        std::array<uint32_t, 4> stars{};
        std::vector<uint32_t> unfinishedSeeds;  // the seed of every run that did not finish, in order
    };

    // `resources` is the built Resources folder. Loads the map and every stage once.
    explicit SimRunner(std::string resources);
    ~SimRunner();
    SimRunner(const SimRunner&) = delete;
    SimRunner& operator=(const SimRunner&) = delete;

    // False when the map or the stages could not be read.
    bool loaded() const { return m_loaded; }
    // Whether `stage` (a stage number, 1 up) has a record in the stage table.
    bool hasStage(uint32_t stage) const;
    // One play of `stage` with the engine's random sources seeded with `seed`.
    Run play(uint32_t stage, uint32_t seed, Bot& bot);
    // `runs` plays with seeds seed, seed + 1, ...
    Summary playMany(uint32_t stage, uint32_t runs, uint32_t seed, Bot& bot);

    // Game time one run may take before it counts as unfinished.
    static constexpr double kMaxSeconds = 900;
    void setMaxSeconds(double seconds) { m_maxSeconds = seconds; }

private:
    std::string m_resources;
    std::string m_data;
    bool m_loaded = false;
    double m_maxSeconds = kMaxSeconds;
};
