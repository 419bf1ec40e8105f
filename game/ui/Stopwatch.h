#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A small timing log of a level's phases: laps are restarted by index and records keep the time since the
// start and since the lap started. Written to the writable folder only when the developer setting
// "stopwatch" is on; in normal play the records are kept (a few per shot) and never written.
class Stopwatch final {
public:
    struct Record {
        int lap;
        int64_t sinceStartMs;
        int64_t sinceLapMs;
        std::string label;
    };
    static constexpr int kLaps = 16;

    Stopwatch();
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    // Starts lap `lap` now (0 to 15; others are ignored).
    void resetLap(int lap);
    void record(int lap, const char* label);
    // Writes "label[lap], since start, since lap" lines to `fileName` in the writable folder, replacing it.
    void flush(const char* fileName) const;
    const std::vector<Record>& records() const { return m_records; }

private:
    double m_start;
    std::array<double, kLaps> m_laps;
    std::vector<Record> m_records;
    bool m_enabled;
};
