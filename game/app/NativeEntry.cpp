/*
 * Passes calls from the Java side on to the game: a network change is stored in Net, login and
 * logout do nothing, and the start hook gives Analytics the environment before creating the
 * application.
 */
#include "game/app/NativeEntry.h"

#include <cstdio>

#include "game/app/GameApplication.h"
#include "game/progress/Net.h"
#include "game/services/Analytics.h"

extern "C" {
void Java_co_fennick_blib_ConnectivityBroadcastReceiver_nativeNetworkTypeChanged(void*, void*, int type) {
    Net::_netType = type;
}

void Java_co_fennick_blib_GamesparkSDK_nativeLoginSuccess(void*, void*) {}
void Java_co_fennick_blib_GamesparkSDK_nativeLogoutSuccess(void*, void*) {}
}

GameApplication* blibNativeStart(void* env, void*) {
    std::fprintf(stderr, "main: native library started\n");
    Analytics::attachJavaVM(env);
    return new GameApplication();
}
