#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"

// A fresh writable folder per test, so every test starts with an empty save store.
class TempDataDir {
public:
    TempDataDir() {
        char pattern[] = "/tmp/blib-progress-XXXXXX";
        m_path = mkdtemp(pattern);
        blib::KeyValueStore::destroyInstance();
        blib::FileUtils::getInstance()->setWritablePath(m_path);
    }
    ~TempDataDir() {
        blib::KeyValueStore::destroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};
