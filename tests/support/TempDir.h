#pragma once
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/platform/FileUtils.h"

namespace blib::test {

// A folder of its own for each test, made under the system's temporary folder and removed with everything
// in it when the object goes, so that tests running side by side (ctest -j) or after a killed run never see
// each other's files. `name` only helps a reader place a folder that a killed run left behind.
class TempDir {
public:
    explicit TempDir(const std::string& name = "test") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("blib-" + name + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder like " + pattern);
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Without a trailing slash.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A TempDir that is the game's writable folder from now on. The path is left as it is at the end: writes
// after the test then fail quietly instead of landing in the working folder.
class TempWritableDir : public TempDir {
public:
    explicit TempWritableDir(const std::string& name = "data") : TempDir(name) {
        FileUtils::getInstance()->setWritablePath(path());
    }
};

}  // namespace blib::test
