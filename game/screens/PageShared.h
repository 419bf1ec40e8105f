#pragma once
#include <string>
#include <vector>

#include "host/ShareSDK.h"

// Sharing a link to the game, from the sign-in page and from the win page. The message and its title
// come from "share.cfg"; the share bonus (100 coins) is paid at most once per day, when the share panel
// is opened, whatever the share's outcome.
class PageShared final {
public:
    static constexpr unsigned kShareBonus = 100;

    // Value 1 of every element (the messages; only the first is used) and value 2 of the first (the title).
    static std::vector<std::string> s_shareContent;
    static std::string s_packageName;

    // Appends the file's messages; false (nothing changed, a note on stderr) when it is missing or damaged.
    static bool loadSharedCfg();
    static bool loadSharedCfgFrom(const uint8_t* data, size_t size, std::string& why);

    // The landing pages under the `share_url` setting.
    static std::string signedUrl();
    static std::string stagePassedUrl(unsigned stars, unsigned score, unsigned maxScore);
    // What the share panel is given for `url`.
    static cn::sharesdk::C2DXDictionary content(const std::string& url);

    // Opens the kit's share panel; the outcome reaches shareResultHandler.
    static void shareSigned();
    static void shareStagePassed(unsigned stars, unsigned score, unsigned maxScore);

    // The sharing kit's toasts, shown as the game's picture tips ("share failure" → "tip_share_failure",
    // "share cancel" → "tip_share_cancel"); a text without a picture goes to stderr. Installed at launch
    // as the kit's toast handler.
    static void showToast(const std::string& text);

    // 100 coins and event 9 when today's bonus is still due (at most once per local day, "LastShareDay");
    // "IsFirstShare" is 1 afterwards either way. True when it paid.
    static bool payShareBonus();
    // Whether the bonus can still be paid today: the share buttons' hints show while it is.
    static bool isBonusDue();
    static unsigned today();
};

// The kit's report of a share: success says nothing, a failure or a cancel says so in a toast.
void shareResultHandler(cn::sharesdk::C2DXResponseState state, cn::sharesdk::C2DXPlatType platType,
                        cn::sharesdk::C2DXDictionary* userInfo, cn::sharesdk::C2DXDictionary* error);
