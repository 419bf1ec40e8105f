#pragma once

class GameApplication;

// The entry points the app's Java part calls; their names and arguments are fixed by the Java side. On
// desktop the host calls them with null environment handles.
extern "C" {
void Java_co_fennick_blib_ConnectivityBroadcastReceiver_nativeNetworkTypeChanged(void* env, void* cls, int type);
void Java_co_fennick_blib_GamesparkSDK_nativeLoginSuccess(void* env, void* cls);
void Java_co_fennick_blib_GamesparkSDK_nativeLogoutSuccess(void* env, void* cls);
}

// The native library's start hook: called once, it creates the application object (owned by the caller).
GameApplication* blibNativeStart(void* env, void* activity);
