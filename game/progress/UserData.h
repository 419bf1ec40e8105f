#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "game/progress/KeyGeneratorMT199937.h"
#include "game/progress/MemType.h"

struct cJSON;

// Everything the player keeps between runs. Values live scrambled in memory and are written through to
// the key-value store the moment they change, one enciphered record per value (see RecordCipher).
// Damaged or missing records read as their defaults; nothing here reports an error. Main thread only.
class UserData final {
public:
    using Value = MemType<uint32_t, 13, KeyGeneratorMT199937<uint32_t>>;

    enum ItemType { Line = 0, Board, Cover, Ultra, Bomb, Through };

    // The scalar records, in the order of their holders; the record name is the key's name.
    enum class Key : unsigned {
        RecoverTime,
        LifeTimer,
        CurBattleId,
        LifeCur,
        LifeMax,
        LineCount,
        BoardCount,
        CoverCount,
        UltraCount,
        BombCount,
        ThroughCount,
        Coin,
        Music,
        Sound,
        CurStageIdx,
        SignedDay,
        LastSignTime,
        IsFirstShare,
        IsOnClickStage,
        IsUseOfProps,
        IsBuyProps,
        IsUnlockTheProps,
        MaxScore,
        MusicVolume,
        SoundVolume,
        LastShareDay,
        ReducedMotion,
        HighContrast,
        MapLayout,
    };
    static constexpr size_t kScalarCount = 29;
    static const char* keyName(Key key);
    static unsigned keyDefault(Key key);

    static constexpr const char* kStageStarsRecord = "__StageStars__";
    static constexpr const char* kStageScoresRecord = "__StateScores__";
    static constexpr const char* kLockStatesRecord = "__LockStates__";
    // The coupon codes whose rewards this player was credited, by a 32-bit digest of the code.
    static constexpr const char* kCouponsRecord = "__Coupons__";

    static UserData* create_instance();
    static UserData* getInstance();
    static void destory_instance();

    // Groups the record writes made while it lives into one commit of the store, so that they survive a
    // crash together or not at all (nested ones join the outer one).
    class Transaction final {
    public:
        Transaction();
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
    };

    void loadAll();
    // True when the last loadAll found records and could decipher none of them (the store's keys changed):
    // they stay untouched, and nothing is written for the rest of the session.
    bool recordsUnreadable() const { return m_unreadable; }
    // Every record, in one transaction of the store.
    void saveAll();
    void execSaveHandler_(const char* name);

    unsigned getValue(Key key) const { return m_scalars[size_t(key)].getValue(); }
    void setValue(Key key, unsigned value);

    unsigned getRecoverTime() const { return getValue(Key::RecoverTime); }
    void setRecoverTime(unsigned v) { setValue(Key::RecoverTime, v); }
    unsigned getLifeTimer() const { return getValue(Key::LifeTimer); }
    void setLifeTimer(unsigned v) { setValue(Key::LifeTimer, v); }
    unsigned getCurBattleId() const { return getValue(Key::CurBattleId); }
    void setCurBattleId(unsigned v) { setValue(Key::CurBattleId, v); }
    unsigned getLifeCur() const { return getValue(Key::LifeCur); }
    void setLifeCur(unsigned v) { setValue(Key::LifeCur, v); }
    unsigned getLifeMax() const { return getValue(Key::LifeMax); }
    void setLifeMax(unsigned v) { setValue(Key::LifeMax, v); }
    unsigned getLineCount() const { return getValue(Key::LineCount); }
    void setLineCount(unsigned v) { setValue(Key::LineCount, v); }
    unsigned getBoardCount() const { return getValue(Key::BoardCount); }
    void setBoardCount(unsigned v) { setValue(Key::BoardCount, v); }
    unsigned getCoverCount() const { return getValue(Key::CoverCount); }
    void setCoverCount(unsigned v) { setValue(Key::CoverCount, v); }
    unsigned getUltraCount() const { return getValue(Key::UltraCount); }
    void setUltraCount(unsigned v) { setValue(Key::UltraCount, v); }
    unsigned getBombCount() const { return getValue(Key::BombCount); }
    void setBombCount(unsigned v) { setValue(Key::BombCount, v); }
    unsigned getThroughCount() const { return getValue(Key::ThroughCount); }
    void setThroughCount(unsigned v) { setValue(Key::ThroughCount, v); }
    unsigned getCoin() const { return getValue(Key::Coin); }
    void setCoin(unsigned v) { setValue(Key::Coin, v); }
    unsigned getMusic() const { return getValue(Key::Music); }
    void setMusic(unsigned v) { setValue(Key::Music, v); }
    unsigned getSound() const { return getValue(Key::Sound); }
    void setSound(unsigned v) { setValue(Key::Sound, v); }
    unsigned getCurStageIdx() const { return getValue(Key::CurStageIdx); }
    void setCurStageIdx(unsigned v) { setValue(Key::CurStageIdx, v); }
    unsigned getSignedDay() const { return getValue(Key::SignedDay); }
    void setSignedDay(unsigned v) { setValue(Key::SignedDay, v); }
    unsigned getLastSignTime() const { return getValue(Key::LastSignTime); }
    void setLastSignTime(unsigned v) { setValue(Key::LastSignTime, v); }
    unsigned getIsFirstShare() const { return getValue(Key::IsFirstShare); }
    void setIsFirstShare(unsigned v) { setValue(Key::IsFirstShare, v); }
    unsigned getIsOnClickStage() const { return getValue(Key::IsOnClickStage); }
    void setIsOnClickStage(unsigned v) { setValue(Key::IsOnClickStage, v); }
    unsigned getIsUseOfProps() const { return getValue(Key::IsUseOfProps); }
    void setIsUseOfProps(unsigned v) { setValue(Key::IsUseOfProps, v); }
    unsigned getIsBuyProps() const { return getValue(Key::IsBuyProps); }
    void setIsBuyProps(unsigned v) { setValue(Key::IsBuyProps, v); }
    unsigned getIsUnlockTheProps() const { return getValue(Key::IsUnlockTheProps); }
    void setIsUnlockTheProps(unsigned v) { setValue(Key::IsUnlockTheProps, v); }
    unsigned getMaxScore() const { return getValue(Key::MaxScore); }
    void setMaxScore(unsigned v) { setValue(Key::MaxScore, v); }
    // Percent, 0 to 100, beside the on/off switches (a volume of 0 with the switch on plays silently).
    unsigned getMusicVolume() const { return getValue(Key::MusicVolume); }
    void setMusicVolume(unsigned v) { setValue(Key::MusicVolume, v); }
    unsigned getSoundVolume() const { return getValue(Key::SoundVolume); }
    void setSoundVolume(unsigned v) { setValue(Key::SoundVolume, v); }
    // The local day number on which the share bonus was last paid (0: never).
    unsigned getLastShareDay() const { return getValue(Key::LastShareDay); }
    void setLastShareDay(unsigned v) { setValue(Key::LastShareDay, v); }
    // The accessibility settings, 0 or 1 (see Accessibility).
    unsigned getReducedMotion() const { return getValue(Key::ReducedMotion); }
    void setReducedMotion(unsigned v) { setValue(Key::ReducedMotion, v); }
    unsigned getHighContrast() const { return getValue(Key::HighContrast); }
    void setHighContrast(unsigned v) { setValue(Key::HighContrast, v); }
    // 0: "CurStageIdx" may still be a position on the map of a gate at every twentieth point; 1: today's.
    unsigned getMapLayout() const { return getValue(Key::MapLayout); }

    // 0 for a type outside Line..Through.
    unsigned getItemCnt(ItemType type) const;
    // Writes the item's record and then every record; an unknown type changes nothing but still saves all.
    void setItemCnt(ItemType type, unsigned count);

    unsigned getStageStars(unsigned stage) const;
    void setStageStars(unsigned stage, unsigned stars);
    unsigned getStageScore(unsigned stage) const;
    void setStageScore(unsigned stage, unsigned score);
    void clearStageStars();
    void clearStageScore();
    // Items 0..2; any other index reads false and is not stored.
    bool getLockStates(unsigned index) const;
    void setLockStates(unsigned index, bool unlocked);
    void clearStageStates();

    // The server answers a device's repeated redemption of a code with the same rewards (so that a reply
    // lost on the way can be asked for again); these say whether this player already has them.
    bool hasCreditedCoupon(const std::string& code) const;
    void addCreditedCoupon(const std::string& code);

    void saveStageStars();
    void saveStageScore();
    void saveLockStates();
    void loadStageStars();
    void loadStageScore();
    void loadLockStates();

    // One record as stored, under the storage name of `name`.
    void save_(const char* name, const char* bytes, unsigned length);
    // The record's payload; empty when it is absent or does not decipher.
    blib::Bytes load_(const char* name);
    template <typename T>
    void save_(const T& value, const char* name);
    template <typename T>
    T load_(const char* name, const T& fallback);

    // The `user` object of the dump: every scalar by its key name, "stars" and "scores" {stage: n},
    // "locks" [3 bools]. Adds to `user` (a JSON object).
    void dumpJson(cJSON* user) const;
    std::string dumpJson() const;

private:
    UserData();
    void registerHandlers();
    void loadStageMap(const char* name, std::map<uint32_t, Value>& map);
    void saveStageMap(const char* name, const std::map<uint32_t, Value>& map);

    std::array<Value, kScalarCount> m_scalars;
    std::map<uint32_t, Value> m_stageStars;
    std::map<uint32_t, Value> m_stageScores;
    std::map<uint32_t, Value> m_coupons;
    std::vector<bool> m_lockStates;
    std::map<std::string, std::function<void()>> m_loaders;
    std::map<std::string, std::function<void()>> m_savers;
    // What the last loadAll met: records stored, records that did not decipher, records to write back.
    unsigned m_present = 0;
    unsigned m_undecodable = 0;
    std::vector<const char*> m_writeBacks;
    bool m_unreadable = false;

    static UserData* s_instance;
};

template <>
void UserData::save_<unsigned int>(const unsigned int& value, const char* name);
template <>
int UserData::load_<int>(const char* name, const int& fallback);
