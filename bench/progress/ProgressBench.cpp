// One record write (a setter) and saveAll, at both synchronous levels of the store, against the
// record encoding alone as the baseline. Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "game/progress/RecordCipher.h"
#include "game/progress/UserData.h"

namespace {
using blib::KeyValueStore;

// A fresh store in its own folder, at the synchronous level the benchmark's argument names.
class Store {
public:
    explicit Store(int64_t full) {
        char pattern[] = "/tmp/blib-bench-XXXXXX";
        m_dir = mkdtemp(pattern);
        KeyValueStore::destroyInstance();
        KeyValueStore::setDefaultSynchronous(full ? KeyValueStore::Synchronous::Full
                                                  : KeyValueStore::Synchronous::Normal);
        blib::FileUtils::getInstance()->setWritablePath(m_dir);
        m_user = UserData::create_instance();
        m_user->loadAll();
        for (unsigned s = 1; s <= 60; ++s) {
            m_user->setStageStars(s, s % 4);
            m_user->setStageScore(s, s * 1000);
        }
    }
    ~Store() {
        UserData::destory_instance();
        KeyValueStore::destroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    UserData* user() { return m_user; }

private:
    std::string m_dir;
    UserData* m_user;
};

void BM_RecordEncodeOnly(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) {
        ++v;
        blib::Bytes b = RecordCipher::encode("Coin", reinterpret_cast<const uint8_t*>(&v), 4);
        benchmark::DoNotOptimize(b);
    }
}

void BM_RecordWrite(benchmark::State& state) {
    Store store(state.range(0));
    unsigned v = 0;
    for (auto _ : state) store.user()->setCoin(++v);
}

void BM_SaveAll(benchmark::State& state) {
    Store store(state.range(0));
    unsigned v = 0;
    for (auto _ : state) {
        store.user()->setValue(UserData::Key::MaxScore, ++v);  // so that a record really changes
        store.user()->saveAll();
    }
}

// The worst case of a saveAll at the store: 26 records that all changed, in one transaction or as 26
// commits. (An upsert of identical bytes dirties no page, so an ordinary saveAll costs far less.)
void BM_StoreWrite26Changed(benchmark::State& state) {
    Store store(state.range(0));
    const bool oneTransaction = state.range(1) != 0;
    KeyValueStore* kv = KeyValueStore::getInstance();
    blib::Bytes value(16);
    uint32_t v = 0;
    for (auto _ : state) {
        if (oneTransaction) kv->beginTransaction();
        for (int i = 0; i < 26; ++i) {
            ++v;
            std::memcpy(value.data(), &v, 4);
            kv->set("record" + std::to_string(i), value);
        }
        if (oneTransaction) kv->commitTransaction();
    }
}
}  // namespace

BENCHMARK(BM_RecordEncodeOnly);
BENCHMARK(BM_RecordWrite)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAll)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreWrite26Changed)
    ->ArgNames({"full", "transaction"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
