// The level's world in the game: the one file of the level that knows the screens and services.
#include <algorithm>
#include <string>

#include "game/app/Audio.h"
#include "game/app/GamesparkSDK.h"
#include "game/app/Replay.h"
#include "game/battle/LevelWorld.h"
#include "game/board/StagePointProto.h"
#include "game/progress/LifeTimer.h"
#include "game/progress/UserData.h"
#include "game/screens/Failure.h"
#include "game/screens/Home.h"
#include "game/screens/PagePause.h"
#include "game/screens/PageStageEnter.h"
#include "game/screens/PurchaseSingle.h"
#include "game/screens/Win.h"
#include "game/services/Analytics.h"
#include "game/services/Sound.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

namespace {
constexpr int kLeaderboard = 10;

// The home page's one-shot flags live on the registered page; without a map (a level started from the
// command line) there is nobody to tell.
Home* homePage() { return dynamic_cast<Home*>(Pages::getInstance()->getRegistered(PAGE_HOME)); }

// Carries out the level's requests through the audio, page, analytics, replay and save services.
// It has no fields: singletons and pages are looked up afresh on every call, so a page that closes
// between two calls leaves no stale pointer here.
class GameLevelWorld final : public LevelWorld {
public:
    void cacheSound(const char* file) override {
        // Without an Audio instance the request is dropped, and the level carries on without a
        // check of its own.
        if (Audio* audio = Audio::getInstance()) audio->cache(file);
    }
    void playSound(const char* file) override { Sound::play(file); }
    void playMusic(const char* file) override {
        if (Audio* audio = Audio::getInstance()) audio->playMusic(file, true);
    }
    void pauseMusic() override {
        if (Audio* audio = Audio::getInstance()) audio->pauseMusic();
    }

    void missionBegun(unsigned stage) override { Analytics::levelBegun(stage); }
    void missionEnded(unsigned stage, bool won) override {
        if (won)
            Analytics::levelWon(stage);
        else
            Analytics::levelLost(stage);
    }
    void itemUsed(const char* item, unsigned stage) override {
        // One use is reported twice, once for the item alone and once together with its stage.
        Analytics::itemUsed(item);
        Analytics::itemUsedInLevel(item, static_cast<int>(stage));
    }

    void openResult(bool won) override {
        if (won)
            Pages::getInstance()->open<Win>(PAGE_WIN);
        else
            Pages::getInstance()->open<Failure>(PAGE_FAILURE);
    }
    void openPause() override { Pages::getInstance()->open<PagePause>(PAGE_PAUSE); }
    void openItemPurchase(int item, unsigned stage, bool isBomb) override {
        PurchaseSingle* page = Pages::getInstance()->open<PurchaseSingle>(PAGE_PURCHASE_SINGLE);
        if (!page) return;
        page->updateWithId(static_cast<unsigned>(item));
        // The stage reaches the page only for a bomb purchase; for other items the page's stage id
        // is left as it was.
        if (isBomb) page->setStageId(stage);
    }
    bool entryItemSelection(std::vector<bool>& out) override {
        // A replay's level chooses what the recorded run chose.
        if (Replay::entryItemsForPlayback(out)) return true;
        // Reached only when playback supplied no choice. False tells the level that there is no
        // selection to apply, as when it was started without the entry page.
        if (!Pages::getInstance()->isRegistered(PAGE_STAGE_ENTER)) return false;
        auto* entry = Pages::getInstance()->getPageByTag<PageStageEnter>(PAGE_STAGE_ENTER);
        if (!entry) return false;
        out = entry->getItemSelection();
        // Noted after the dialog's answer is copied, so that a later playback can return this same
        // choice through the branch above.
        Replay::noteEntryItems(out);
        return true;
    }
    // Looks the page up by tag and lets its real type decide who receives the level. A missing
    // page gives null, every cast then fails and nothing happens. The page keeps a bare pointer,
    // so the level must outlive the page's use of it.
    void handPage(int tag, Battle& level) override {
        blib::Layer* page = Pages::getInstance()->getRegistered(static_cast<PAGE_TAG>(tag));
        if (auto* win = dynamic_cast<Win*>(page)) win->battle = &level;
        if (auto* failure = dynamic_cast<Failure*>(page)) failure->battle = &level;
        if (auto* pause = dynamic_cast<PagePause*>(page)) pause->battle = &level;
    }

    StageRecord stageRecord(unsigned stage) override {
        StageRecord r;
        const UserData* data = UserData::getInstance();
        if (!data) return r;
        // Set only once save data is found; without it the caller gets the record's defaults.
        r.kept = true;
        r.bestScore = data->getStageScore(stage);
        r.totalScore = data->getMaxScore();
        r.stars = data->getStageStars(stage);
        const unsigned frontier = data->getCurStageIdx();
        // The frontier is an index into s_pointProtos while stage is a stage id, so the two are
        // compared through the table. The bounds test must come first, since the saved index may
        // lie past the table's end.
        r.atFrontier = frontier < s_pointProtos.size() && s_pointProtos[frontier].stageId == stage;
        // Clamped to the last entry: with 50 stages, frontier 48 leads to 49, and 49 stays at 49.
        // atFrontier implies a table that is not empty, so size() - 1 cannot wrap.
        if (r.atFrontier)
            r.nextFrontier = std::min<unsigned>(frontier + 1, static_cast<unsigned>(s_pointProtos.size() - 1));
        // True only when the life timer reads zero and the lives are not at their maximum.
        r.livesRefill = data->getLifeTimer() == 0 && !isLifeMax();
        return r;
    }
    // Each flag guards its own values, so a field whose flag is unset is never written and the
    // older save stays. The best score and the total go together under newBest, and frontier is a
    // table index as in stageRecord, not a stage id.
    void saveResult(unsigned stage, const ResultRecord& record) override {
        UserData* data = UserData::getInstance();
        if (!data) return;
        if (record.newBest) {
            data->setStageScore(stage, record.bestScore);
            data->setMaxScore(record.totalScore);
        }
        if (record.opensNext) data->setCurStageIdx(record.frontier);
        if (record.newStars) data->setStageStars(stage, record.stars);
    }

    void markLifeReturned() override {
        // Leaves a flag on the home page instead of acting at once; with no home page registered,
        // the mark is lost.
        if (Home* home = homePage()) home->pendingLife = true;
    }
    void markNextStageOpened() override {
        if (Home* home = homePage()) home->pendingNextStage = true;
    }

    void uploadScore(int total) override { GamesparkSDK::UploadScore(total, kLeaderboard); }
};
}  // namespace

LevelWorld& LevelWorld::game() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static GameLevelWorld world;
    return world;
}
