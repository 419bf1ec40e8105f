#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/platform/FileUtils.h"

namespace blib::test {

// A folder of its own for each test, made under the system's temporary folder and removed with everything
// in it when the test ends, so that tests running side by side (ctest -j) or one after a crashed run never
// see each other's files. `name` only helps a reader find a folder left behind by a killed run.
class TempDir {
public:
    explicit TempDir(const std::string& name = "test") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("blib-" + name + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// A TempDir that is the game's writable folder from now on. The path is left as it is at the end: writes
// after the test then fail quietly instead of landing in the working folder.
class TempWritableDir : public TempDir {
public:
    explicit TempWritableDir(const std::string& name = "data") : TempDir(name) {
        FileUtils::getInstance()->setWritablePath(str());
    }
};

}  // namespace blib::test
