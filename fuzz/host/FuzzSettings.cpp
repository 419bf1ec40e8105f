// Any bytes as "settings.json": the reader either refuses them and keeps every default, or reads them
// over the defaults; reading the same text twice gives the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/Settings.h"

namespace {
using blib::host::Settings;

bool same(const Settings& a, const Settings& b) {
    return a.serverUrl == b.serverUrl && a.shareUrl == b.shareUrl && a.shareAppKey == b.shareAppKey &&
           a.wechatAppId == b.wechatAppId && a.store.prefix == b.store.prefix && a.store.suffix == b.store.suffix &&
           a.store.seeds == b.store.seeds && a.store.digestSeed == b.store.digestSeed && a.meta == b.meta &&
           a.networkType == b.networkType && a.musicEnabled == b.musicEnabled && a.moreGamesUrl == b.moreGamesUrl &&
           a.debugPage == b.debugPage && a.stopwatch == b.stopwatch;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Settings first, second;
    std::string why;
    const bool ok = first.parse(text, &why);
    if (ok != why.empty()) std::abort();
    if (!ok && !same(first, Settings{})) std::abort();
    if (second.parse(text) != ok || !same(first, second)) std::abort();
    return 0;
}
