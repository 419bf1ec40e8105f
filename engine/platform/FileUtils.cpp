/*
 * Resolves asset names against an ordered list of folders and reads or writes whole files. Three
 * source lists are flattened by rebuild() into the one list that lookups walk, so a change to a
 * source list must end in rebuild() or lookups keep the old order.
 */
#include "engine/platform/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace blib {
namespace fs = std::filesystem;

namespace {
FileUtils* s_instance = nullptr;

// Lets lookups join folder and name by plain concatenation. An empty path stays empty, meaning the
// working directory, and does not turn into the root "/".
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool isRegularFile(const std::string& path) {
    // The error_code overload keeps a missing or inaccessible path from throwing; it just counts
    // as no file.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}
}  // namespace

FileUtils* FileUtils::getInstance() {
    if (!s_instance) s_instance = new FileUtils();
    return s_instance;
}

void FileUtils::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void FileUtils::setDefaultResourceRoots(std::vector<std::string> roots) {
    m_defaults.clear();
    for (auto& r : roots) m_defaults.push_back(withSlash(r));
    rebuild();
}

// A path added in front goes before earlier front paths: adding A, then B, searches B, A, then the
// defaults.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    auto& list = front ? m_front : m_back;
    if (front)
        list.insert(list.begin(), withSlash(path));
    else
        list.push_back(withSlash(path));
    rebuild();
}

// Drops front and back additions too, unlike setDefaultResourceRoots(), which keeps them.
void FileUtils::setSearchPaths(std::vector<std::string> paths) {
    m_front.clear();
    m_back.clear();
    m_defaults.clear();
    for (auto& p : paths) m_defaults.push_back(withSlash(p));
    rebuild();
}

void FileUtils::rebuild() {
    m_searchPaths.clear();
    for (auto* list : {&m_front, &m_defaults, &m_back})
        m_searchPaths.insert(m_searchPaths.end(), list->begin(), list->end());
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (name.front() == '/') return isRegularFile(name) ? name : "";
    for (const auto& dir : m_searchPaths) {
        std::string candidate = dir + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& nameOrPath) const {
    return isRegularFile(nameOrPath) || !fullPathForFilename(nameOrPath).empty();
}

Bytes FileUtils::getDataFromFile(const std::string& name) const {
    // An existing path wins over the search paths, so a relative name is tried from the working
    // directory first.
    std::string path = isRegularFile(name) ? name : fullPathForFilename(name);
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    Bytes data = getDataFromFile(name);
    return std::string(data.begin(), data.end());
}

void FileUtils::setWritablePath(const std::string& dir) {
    m_writablePath = withSlash(dir);
    createDirectories(m_writablePath);
}

bool FileUtils::writeDataToFile(const Bytes& data, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) {
    return writeDataToFile(Bytes(text.begin(), text.end()), path);
}

bool FileUtils::createDirectories(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories() returns false for a folder that already exists, so success is judged by
    // whether the folder is there afterwards.
    return fs::is_directory(dir, ec);
}

}  // namespace blib
