/*
 * Builds the link and the message of a share, opens the sharing kit's menu with them and keeps the
 * daily share bonus. loadSharedCfg() fills two static fields that content() reads at each share,
 * so a share made before the load has an empty text. The kit answers through shareResultHandler(),
 * which raises a toast unless the share succeeded. The bonus runs apart from that answer:
 * isBonusDue() weighs a stored flag and day against today(), and payShareBonus() pays by its
 * verdict.
 */
#include "game/screens/PageShared.h"

#include <cstdio>

#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/progress/Hosts.h"
#include "game/progress/UserData.h"
#include "game/screens/CfgDoc.h"
#include "game/ui/Helper.h"
#include "game/ui/PageTag.h"
#include "host/Settings.h"

std::vector<std::string> PageShared::s_shareContent;
std::string PageShared::s_packageName;

namespace {

std::string shareBase() {
    // The callers append a path that begins with a slash, so the setting may end in none, one or
    // several without doubling it.
    std::string base = blib::host::Settings::current().shareUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

void share(const std::string& url) {
    cn::sharesdk::C2DXShareSDK::showShareMenu(nullptr, PageShared::content(url), 100, 100, 4, shareResultHandler);
}

}  // namespace

bool PageShared::loadSharedCfgFrom(const uint8_t* data, size_t size, std::string& why) {
    return CfgDoc::readTexts(data, size, "message text", s_shareContent, &s_packageName, why);
}

bool PageShared::loadSharedCfg() {
    const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile("share.cfg");
    std::string why;
    if (loadSharedCfgFrom(bytes.data(), bytes.size(), why)) return true;
    std::fprintf(stderr, "blib: share.cfg: %s; shares carry no text\n", why.c_str());
    return false;
}

std::string PageShared::signedUrl() { return shareBase() + "/share/signed.html"; }

std::string PageShared::stagePassedUrl(unsigned stars, unsigned score, unsigned maxScore) {
    char query[96];
    // Stars 3, score 1200 and maximum 5000 give "?stars=3&score=1200&maxs=5000". Three numbers of
    // ten digits and the 20 fixed characters make 50, well inside the buffer.
    std::snprintf(query, sizeof query, "?stars=%u&score=%u&maxs=%u", stars, score, maxScore);
    return shareBase() + "/share/stage_passed.html" + query;
}

cn::sharesdk::C2DXDictionary PageShared::content(const std::string& url) {
    return {
        {"image", blib::FileUtils::getInstance()->getWritablePath() + "icon.png"},
        {"url", url},
        {"siteUrl", url},
        {"content", s_shareContent.empty() ? std::string() : s_shareContent.front()},
        {"title", s_packageName},
        {"description", "test description"},
        {"type", std::to_string(2)},
    };
}

void PageShared::shareSigned() { share(signedUrl()); }

void PageShared::shareStagePassed(unsigned stars, unsigned score, unsigned maxScore) {
    share(stagePassedUrl(stars, score, maxScore));
}

unsigned PageShared::today() {
    Hosts* hosts = Hosts::getInstance();
    return hosts ? Hosts::getDays(hosts->getTime(), 0) : 0;
}

bool PageShared::isBonusDue() {
    UserData* data = UserData::getInstance();
    // The day it was paid guards the flag: the sign-in page sets the flag back whenever it is drawn before
    // today's collect, which alone would pay again on every visit.
    const unsigned paid = data ? data->getLastShareDay() : 0;
    // Paid on day 100, nothing is due on day 100 even with the flag at 0; on day 101 it is due
    // again once the flag is 0. A paid day of 0 counts as not paid yet.
    return data && data->getIsFirstShare() == 0 && (paid == 0 || paid != today());
}

bool PageShared::payShareBonus() {
    UserData* data = UserData::getInstance();
    const unsigned day = today();
    // Asked before anything is written: the flag set to 1 at the end would turn the answer to
    // false.
    const bool due = isBonusDue();
    UserData::Transaction transaction;
    if (due) {
        data->setCoin(data->getCoin() + kShareBonus);
        data->setLastShareDay(day);
        Helper::fireEvent(EVT_COINS_CHANGED);
    }
    data->setIsFirstShare(1);
    return due;
}

void PageShared::showToast(const std::string& text) {
    static const std::pair<const char*, const char*> kTips[] = {
        {"share failure", "tip_share_failure"},
        {"share cancel", "tip_share_cancel"},
    };
    // A known toast whose picture is not in the frame cache falls through to stderr as well,
    // instead of showing an empty tip.
    for (const auto& [toast, frame] : kTips)
        if (text == toast && blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame)) {
            Helper::showCustomTip(frame);
            return;
        }
    std::fprintf(stderr, "toast: %s\n", text.c_str());
}

void shareResultHandler(cn::sharesdk::C2DXResponseState state, cn::sharesdk::C2DXPlatType,
                        cn::sharesdk::C2DXDictionary*, cn::sharesdk::C2DXDictionary*) {
    if (state == cn::sharesdk::C2DXResponseStateSuccess) return;
    // Every state other than success and failure is shown as a cancel.
    cn::sharesdk::C2DXShareSDK::toast(state == cn::sharesdk::C2DXResponseStateFail ? "share failure"
                                                                                   : "share cancel");
}
