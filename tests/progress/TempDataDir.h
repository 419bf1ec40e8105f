#pragma once
#include <optional>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "tests/support/TempDir.h"

// A fresh writable folder per test, so every test starts with an empty save store.
class TempDataDir {
public:
    TempDataDir() {
        blib::KeyValueStore::destroyInstance();
        m_dir.emplace("progress");
        blib::FileUtils::getInstance()->setWritablePath(m_dir->path());
    }
    // The store is closed before its folder goes.
    ~TempDataDir() { blib::KeyValueStore::destroyInstance(); }
    const std::string& path() const { return m_dir->path(); }

private:
    std::optional<blib::test::TempDir> m_dir;
};
