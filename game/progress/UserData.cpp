/*
 * Holds the player's progress in memory and keeps the key-value store in step with it. Each record
 * name has a loader and a saver: loadAll runs the loaders, decides whether the store's keys still
 * match, writes the scalars back and converts an old map position, while setters run the saver of
 * what they changed. Reads pass through load_, which counts what it meets, and writes through
 * save_, which does nothing once the records are found unreadable. The constructor only registers
 * the handlers, so loadAll must follow before the stored values are in place.
 */
#include "game/progress/UserData.h"

#include <cjson/cJSON.h>
#include <xxhash.h>

#include <cstdio>
#include <memory>

#include "engine/platform/KeyValueStore.h"
#include "game/board/StagePointProto.h"
#include "game/progress/RecordCipher.h"
#include "game/progress/SavePayload.h"

namespace {
// The name serves as the record's name in the store and as its key in the JSON dump, so renaming
// one would lose sight of records already written. The fallback applies when a record is missing,
// does not decipher or is not four bytes long.
struct KeyInfo {
    const char* name;
    unsigned fallback;
};
// In the order of UserData::Key.
constexpr KeyInfo kKeys[UserData::kScalarCount] = {
    {"RecoverTime", 0},    {"LifeTimer", 0},
    {"CurBattleId", 0},    {"LifeCur", 5},
    {"LifeMax", 5},        {"LineCount", 0},
    {"BoardCount", 0},     {"CoverCount", 0},
    {"UltraCount", 0},     {"BombCount", 0},
    {"ThroughCount", 0},   {"Coin", 100},
    {"Music", 1},          {"Sound", 1},
    {"CurStageIdx", 0},    {"SignedDay", 0},
    {"LastSignTime", 0},   {"IsFirstShare", 0},
    {"IsOnClickStage", 1}, {"IsUseOfProps", 1},
    {"IsBuyProps", 1},     {"IsUnlockTheProps", 1},
    {"MaxScore", 0},       {"MusicVolume", 100},
    {"SoundVolume", 100},  {"LastShareDay", 0},
    {"ReducedMotion", 0},  {"HighContrast", 0},
    {"MapLayout", 0},
};
// The mark loadAll sets after converting the stage position; a save without the record reads as 0
// and is converted.
constexpr unsigned kMapLayoutNow = 1;
constexpr uint32_t kStagesOnTheMap = 100;  // then and now
// The lock list has exactly this length at all times, whatever a stored record holds.
constexpr size_t kLockCount = 3;

}  // namespace

UserData::Transaction::Transaction() { blib::KeyValueStore::getInstance()->beginTransaction(); }
UserData::Transaction::~Transaction() { blib::KeyValueStore::getInstance()->commitTransaction(); }

UserData* UserData::s_instance = nullptr;

const char* UserData::keyName(Key key) {
    return kKeys[size_t(key)].name;
}
unsigned UserData::keyDefault(Key key) {
    return kKeys[size_t(key)].fallback;
}

UserData* UserData::create_instance() {
    // An existing instance is replaced, so pointers taken from getInstance before this call are no
    // longer valid.
    delete s_instance;
    s_instance = new UserData();
    return s_instance;
}

UserData* UserData::getInstance() {
    // Null before create_instance and after destory_instance.
    return s_instance;
}

void UserData::destory_instance() {
    delete s_instance;
    s_instance = nullptr;
}

UserData::UserData() : m_lockStates(kLockCount, false) {
    registerHandlers();
}

void UserData::registerHandlers() {
    for (size_t i = 0; i < kScalarCount; ++i) {
        const Key key = Key(i);
        const char* name = kKeys[i].name;
        m_loaders[name] = [this, key, name] {
            const int fallback = int(keyDefault(key));
            // The value travels as int because load_ is specialised for that type; the cast back
            // to unsigned restores the same bits.
            m_scalars[size_t(key)].setValue(unsigned(load_<int>(name, fallback)));
            // A missing or damaged record is replaced by what we now hold, once every record has been read.
            m_writeBacks.push_back(name);
        };
        m_savers[name] = [this, key, name] {
            const unsigned value = getValue(key);
            save_<unsigned int>(value, name);
        };
    }
    // Unlike the scalars, these loaders queue no write-back: a missing or damaged map or list is
    // simply empty or all false in memory, and its record changes only with a later save.
    m_loaders[kStageStarsRecord] = [this] { loadStageStars(); };
    m_savers[kStageStarsRecord] = [this] { saveStageStars(); };
    m_loaders[kStageScoresRecord] = [this] { loadStageScore(); };
    m_savers[kStageScoresRecord] = [this] { saveStageScore(); };
    m_loaders[kLockStatesRecord] = [this] { loadLockStates(); };
    m_savers[kLockStatesRecord] = [this] { saveLockStates(); };
    m_loaders[kCouponsRecord] = [this] { loadStageMap(kCouponsRecord, m_coupons); };
    m_savers[kCouponsRecord] = [this] { saveStageMap(kCouponsRecord, m_coupons); };
}

void UserData::loadAll() {
    m_present = m_undecodable = 0;
    m_writeBacks.clear();
    for (auto& [name, loader] : m_loaders) loader();
    // Records that are all there and all fail to decipher were written with other keys (changed store
    // settings), not damaged one by one: writing our defaults over them would lose the progress for good.
    m_unreadable = m_present > 0 && m_undecodable == m_present;
    // One readable record is enough to treat the rest as damaged: with 33 stored, 32 failures
    // still allow writing and 33 do not. An empty store has nothing present, so a new player's
    // defaults are saved.
    if (m_unreadable) {
        std::fprintf(stderr, "blib: no saved record could be read (%u of %u): the store's keys do not match "
                             "them; they are left as they are and nothing is saved this session\n",
                     m_undecodable, m_present);
        m_writeBacks.clear();
        return;
    }
    // The write-backs go into one commit instead of one each.
    Transaction transaction;
    for (const char* name : m_writeBacks) execSaveHandler_(name);
    m_writeBacks.clear();
    // Brought to today's map once: the frontier of an older save would otherwise stand next to its stage,
    // on a gate the player has passed or past one they have not.
    if (getMapLayout() < kMapLayoutNow) {
        // The transaction above is still open, so the converted position and the layout mark are
        // committed together. Otherwise a crash between the two could leave a converted position
        // that the next launch converts again.
        setCurStageIdx(positionFromGateEveryTwentieth(getCurStageIdx(), kStagesOnTheMap));
        setValue(Key::MapLayout, kMapLayoutNow);
    }
}

void UserData::saveAll() {
    Transaction transaction;
    for (auto& [name, saver] : m_savers) saver();
}

void UserData::execSaveHandler_(const char* name) {
    // A null name becomes an empty string because std::string cannot be built from null; a name
    // without a saver is ignored.
    auto it = m_savers.find(name ? name : "");
    if (it != m_savers.end()) it->second();
}

void UserData::setValue(Key key, unsigned value) {
    // Memory is updated first because the saver takes its value from m_scalars.
    m_scalars[size_t(key)].setValue(value);
    execSaveHandler_(keyName(key));
}

namespace {
bool isItem(UserData::ItemType type) {
    return type >= UserData::Line && type <= UserData::Through;
}
// Relies on the item keys following each other in Key in the order of ItemType: Bomb is 4 and
// LineCount is 5, which gives 9, BombCount. Callers check isItem first, since another type would
// land on an unrelated key.
UserData::Key itemKey(UserData::ItemType type) {
    return UserData::Key(unsigned(UserData::Key::LineCount) + type);
}
}  // namespace

unsigned UserData::getItemCnt(ItemType type) const {
    return isItem(type) ? getValue(itemKey(type)) : 0;
}

void UserData::setItemCnt(ItemType type, unsigned count) {
    if (isItem(type)) setValue(itemKey(type), count);
    saveAll();
}

unsigned UserData::getStageStars(unsigned stage) const {
    // Uses find, since operator[] would add an entry for a stage merely asked about, and the next
    // save would store it.
    auto it = m_stageStars.find(stage);
    return it == m_stageStars.end() ? 0 : it->second.getValue();
}

void UserData::setStageStars(unsigned stage, unsigned stars) {
    // Creates the entry if the stage has none, then rewrites the whole map as one record.
    m_stageStars[stage].setValue(stars);
    saveStageStars();
}

unsigned UserData::getStageScore(unsigned stage) const {
    auto it = m_stageScores.find(stage);
    return it == m_stageScores.end() ? 0 : it->second.getValue();
}

void UserData::setStageScore(unsigned stage, unsigned score) {
    m_stageScores[stage].setValue(score);
    saveStageScore();
}

void UserData::clearStageStars() {
    m_stageStars.clear();
    saveStageStars();
}

void UserData::clearStageScore() {
    m_stageScores.clear();
    saveStageScore();
}

bool UserData::getLockStates(unsigned index) const {
    return index < m_lockStates.size() && m_lockStates[index];
}

void UserData::setLockStates(unsigned index, bool unlocked) {
    if (index >= kLockCount) return;
    m_lockStates[index] = unlocked;
    saveLockStates();
}

// Resets only the lock list; stars and scores are untouched.
void UserData::clearStageStates() {
    m_lockStates.assign(kLockCount, false);
    saveLockStates();
}

// Shared by stars, scores and coupons. std::map iterates by ascending key, which gives
// packStageMap the order it expects. An empty map still packs to one byte, so clearing overwrites
// the old record and stays distinct from a failed load.
void UserData::saveStageMap(const char* name, const std::map<uint32_t, Value>& map) {
    SavePayload::Pairs pairs;
    pairs.reserve(map.size());
    for (const auto& [stage, value] : map) pairs.emplace_back(stage, value.getValue());
    blib::Bytes payload = SavePayload::packStageMap(pairs);
    save_(name, reinterpret_cast<const char*>(payload.data()), unsigned(payload.size()));
}

void UserData::loadStageMap(const char* name, std::map<uint32_t, Value>& map) {
    // Cleared before reading, so an absent or rejected record leaves the map empty instead of
    // keeping earlier entries.
    map.clear();
    blib::Bytes payload = load_(name);
    SavePayload::Pairs pairs;
    if (payload.empty() || !SavePayload::unpackStageMap(payload.data(), payload.size(), pairs)) return;
    // A stage that occurs twice keeps its first value.
    for (const auto& [stage, value] : pairs)
        if (map.find(stage) == map.end()) map[stage].setValue(value);
}

void UserData::saveStageStars() {
    saveStageMap(kStageStarsRecord, m_stageStars);
}
void UserData::saveStageScore() {
    saveStageMap(kStageScoresRecord, m_stageScores);
}
void UserData::loadStageStars() {
    loadStageMap(kStageStarsRecord, m_stageStars);
}
void UserData::loadStageScore() {
    loadStageMap(kStageScoresRecord, m_stageScores);
}

namespace {
// The digest is the key under which a credited code is stored, so another hash or seed would make
// codes already credited look new.
uint32_t couponDigest(const std::string& code) {
    return XXH32(code.data(), code.size(), 0);
}
}  // namespace

bool UserData::hasCreditedCoupon(const std::string& code) const {
    return m_coupons.count(couponDigest(code)) != 0;
}

void UserData::addCreditedCoupon(const std::string& code) {
    // Only the presence of the key is ever tested; the 1 merely fills the value.
    m_coupons[couponDigest(code)].setValue(1);
    saveStageMap(kCouponsRecord, m_coupons);
}

void UserData::saveLockStates() {
    blib::Bytes payload = SavePayload::packLocks(m_lockStates);
    save_(kLockStatesRecord, reinterpret_cast<const char*>(payload.data()), unsigned(payload.size()));
}

void UserData::loadLockStates() {
    m_lockStates.assign(kLockCount, false);
    blib::Bytes payload = load_(kLockStatesRecord);
    std::vector<bool> read;
    if (payload.empty() || !SavePayload::unpackLocks(payload.data(), payload.size(), read)) return;
    // A longer stored list is cut and a shorter one leaves the rest false: five elements fill all
    // three locks, a single one fills only index 0.
    for (size_t i = 0; i < kLockCount && i < read.size(); ++i) m_lockStates[i] = read[i];
}

void UserData::save_(const char* name, const char* bytes, unsigned length) {
    // Every record write of this class ends here, so this one check keeps unreadable records
    // untouched, even when a setter or saveAll runs.
    if (m_unreadable) return;
    blib::Bytes stored = RecordCipher::encode(name, reinterpret_cast<const uint8_t*>(bytes), length);
    blib::KeyValueStore::getInstance()->set(okname(name), stored);
}

blib::Bytes UserData::load_(const char* name) {
    blib::Bytes stored;
    // A missing row returns before the counters, so loadAll compares failures only with rows that
    // exist.
    if (!blib::KeyValueStore::getInstance()->get(okname(name), stored)) return {};
    ++m_present;
    blib::Bytes payload = RecordCipher::decode(name, stored.data(), stored.size());
    // No valid record has an empty payload, as scalars take four bytes and packed containers at
    // least one, so empty can stand for failure.
    if (payload.empty()) ++m_undecodable;
    return payload;
}

template <>
void UserData::save_<unsigned int>(const unsigned int& value, const char* name) {
    // Lowest byte first, whatever the machine's byte order: 300 is stored as 44, 1, 0, 0.
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    save_(name, bytes, 4);
}

template <>
int UserData::load_<int>(const char* name, const int& fallback) {
    blib::Bytes p = load_(name);
    if (p.size() != 4) return fallback;
    // Mirrors the byte order of save_: 44 and 1 give 44 + 256 = 300. Each byte is widened to
    // uint32_t before shifting so that the top one cannot run into the sign bit of an int.
    return int(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void UserData::dumpJson(cJSON* user) const {
    // A double holds every 32-bit value exactly, so no number is rounded in the dump.
    for (size_t i = 0; i < kScalarCount; ++i)
        cJSON_AddNumberToObject(user, kKeys[i].name, double(m_scalars[i].getValue()));
    // JSON object keys are text, so stage 12 with 3 stars becomes "12":3. The credited coupons are
    // not part of the dump.
    auto addMap = [user](const char* key, const std::map<uint32_t, Value>& map) {
        cJSON* obj = cJSON_AddObjectToObject(user, key);
        for (const auto& [stage, value] : map)
            cJSON_AddNumberToObject(obj, std::to_string(stage).c_str(), double(value.getValue()));
    };
    addMap("stars", m_stageStars);
    addMap("scores", m_stageScores);
    cJSON* locks = cJSON_AddArrayToObject(user, "locks");
    for (size_t i = 0; i < kLockCount; ++i)
        cJSON_AddItemToArray(locks, cJSON_CreateBool(getLockStates(unsigned(i))));
}

std::string UserData::dumpJson() const {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> user(cJSON_CreateObject(), cJSON_Delete);
    dumpJson(user.get());
    // The text is allocated by cJSON and must be released with cJSON_free; a null result, when
    // printing fails, becomes an empty object below.
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(user.get()), cJSON_free);
    return text ? std::string(text.get()) : std::string("{}");
}
