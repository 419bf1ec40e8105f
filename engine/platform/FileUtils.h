#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace blib {

using Bytes = std::vector<uint8_t>;

// Finds assets through an ordered list of search paths and owns the writable folder. Relative search
// paths are taken from the working directory; a name that is already an existing path is used as is.
class FileUtils final {
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    // The engine's default paths: the resource root(s) chosen at start-up (--resources, or Resources/
    // beside the binary). Paths added in front are searched before them, paths appended after them.
    void setDefaultResourceRoots(std::vector<std::string> roots);
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(std::vector<std::string> paths);
    const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }

    // Full path of the first search path holding `name`, or "" when none does.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& nameOrPath) const;

    // Whole-file reads through the search paths; an empty result when the file is missing or unreadable.
    Bytes getDataFromFile(const std::string& name) const;
    std::string getStringFromFile(const std::string& name) const;

    // The writable folder always ends with '/'; it is created when set.
    const std::string& getWritablePath() const { return m_writablePath; }
    void setWritablePath(const std::string& dir);

    // One write of all bytes to `path` (not searched); false when the file cannot be written.
    static bool writeDataToFile(const Bytes& data, const std::string& path);
    static bool writeStringToFile(const std::string& text, const std::string& path);
    static bool createDirectories(const std::string& dir);

private:
    FileUtils() = default;
    std::vector<std::string> m_front;
    std::vector<std::string> m_defaults;
    std::vector<std::string> m_back;
    std::vector<std::string> m_searchPaths;  // m_front, m_defaults, m_back in that order
    std::string m_writablePath;
    void rebuild();
};

}  // namespace blib
