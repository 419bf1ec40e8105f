#pragma once

// The leaderboard class of the app's Java part ("co/fennick/blib/GamesparkSDK").
class GamesparkSDK final {
public:
    static void Login();
    static void UploadScore(int score, int board);
};
