/*
 * Collects timings in memory and turns them into text only in flush(), which does nothing while
 * disabled. Every time comes from the same uptime clock, in seconds, and is stored as whole
 * milliseconds.
 */
#include "game/ui/Stopwatch.h"

#include <cstdio>

#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "host/Settings.h"

namespace {
// The fraction is cut off, not rounded: 1.2349 s gives 1234.
int64_t ms(double seconds) { return static_cast<int64_t>(seconds * 1000.0); }
}  // namespace

Stopwatch::Stopwatch() : m_start(blib::Clock::uptime()), m_enabled(blib::host::Settings::current().stopwatch) {
    // A lap that was never reset counts from the start, so both times of its records are equal.
    m_laps.fill(m_start);
}

void Stopwatch::resetLap(int lap) {
    if (lap >= 0 && lap < kLaps) m_laps[static_cast<size_t>(lap)] = blib::Clock::uptime();
}

void Stopwatch::record(int lap, const char* label) {
    if (lap < 0 || lap >= kLaps) return;
    const double now = blib::Clock::uptime();
    m_records.push_back({lap, ms(now - m_start), ms(now - m_laps[static_cast<size_t>(lap)]), label ? label : ""});
}

void Stopwatch::flush(const char* fileName) const {
    if (!m_enabled) return;
    std::string text;
    char line[512];
    for (const Record& r : m_records) {
        std::snprintf(line, sizeof line, "%s[%d], %lld, %lld\n", r.label.c_str(), r.lap,
                      static_cast<long long>(r.sinceStartMs), static_cast<long long>(r.sinceLapMs));
        text += line;
    }
    std::string dir = blib::FileUtils::getInstance()->getWritablePath();
    // Dropped so that the join below puts in exactly one slash.
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    blib::FileUtils::writeStringToFile(text, dir + "/" + fileName);
}
