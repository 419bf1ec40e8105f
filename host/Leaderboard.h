#pragma once

namespace blib::host {

// The leaderboard of the app's Java part. On desktop, uploads are appended to "leaderboard.jsonl" in the
// writable folder.
class Leaderboard final {
public:
    static void login();
    static void uploadScore(int score, int board);
};

}  // namespace blib::host
