/*
 * Keeps each uploaded score as one JSON object per line in a local file, opened and closed per
 * upload; without a writable folder, or when the file cannot be opened, the score is dropped.
 */
#include "host/Leaderboard.h"

#include <cstdio>

#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"

namespace blib::host {

void Leaderboard::login() {}

void Leaderboard::uploadScore(int score, int board) {
    const std::string& dir = FileUtils::getInstance()->getWritablePath();
    if (dir.empty()) return;
    if (FILE* f = std::fopen((dir + "leaderboard.jsonl").c_str(), "a")) {
        std::fprintf(f, "{\"time\":%lld,\"score\":%d,\"board\":%d}\n",
                     static_cast<long long>(Clock::deviceSeconds()), score, board);
        std::fclose(f);
    }
}

}  // namespace blib::host
