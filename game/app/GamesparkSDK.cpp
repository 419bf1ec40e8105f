/*
 * Forwards sign-in and score uploads unchanged to the host's leaderboard functions.
 */
#include "game/app/GamesparkSDK.h"

#include "host/Leaderboard.h"

void GamesparkSDK::Login() { blib::host::Leaderboard::login(); }

void GamesparkSDK::UploadScore(int score, int board) { blib::host::Leaderboard::uploadScore(score, board); }
