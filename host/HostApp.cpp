/*
 * Keeps a device id that outlives a run and hands web links to an external program, next to a few
 * fixed or configured answers. The id is looked for in memory, then in its file in the writable
 * folder, and is drawn at random when neither gives a valid one. Two file-level strings hold the
 * state that calls share: the id once found, and the program that opens links. A link must pass
 * isWebUrl before it becomes the sole argument of a child process, which a detached thread then
 * waits for.
 */
#include "host/HostApp.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "blib/Version.h"
#include "engine/platform/FileUtils.h"
#include "host/Settings.h"

extern char** environ;

namespace blib::host {
namespace {
std::string s_deviceId;
std::string s_opener = "xdg-open";

// Accepts just the form newDeviceId produces, so an empty or cut-short file counts as no id and
// getDeviceId makes a new one.
bool isDeviceId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string newDeviceId() {
    unsigned char raw[16];
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until all 16 are there. A
    // failed open, an error or an end of file leaves `got` short, and the id comes back empty.
    while (fd >= 0 && got < sizeof raw) {
        ssize_t n = ::read(fd, raw + got, sizeof raw - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (fd >= 0) ::close(fd);
    if (got < sizeof raw) return {};
    static const char hex[] = "0123456789abcdef";
    std::string id;
    // High half first: byte 0x3f becomes "3f", so 16 bytes give 32 characters.
    for (unsigned char b : raw) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    return id;
}

std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

// Only `s` is lowered, so `prefix` must be given in lowercase.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// http(s) with something after the scheme, and no control characters or blanks that a browser or the
// opener could read as a second argument.
bool isWebUrl(const std::string& url) {
    size_t start = startsWithNoCase(url, "https://") ? 8 : startsWithNoCase(url, "http://") ? 7 : 0;
    if (start == 0 || url.size() == start) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}
}  // namespace

std::string HostApp::getDeviceId() {
    if (!s_deviceId.empty()) return s_deviceId;
    const std::string path = FileUtils::getInstance()->getWritablePath() + kDeviceIdFile;
    std::string kept = trimmed(FileUtils::getInstance()->getStringFromFile(path));
    if (isDeviceId(kept)) return s_deviceId = kept;
    std::string id = newDeviceId();
    if (id.empty()) return {};
    // Written beside and renamed into place, so that a crash never leaves half an id behind.
    const std::string temp = path + ".tmp";
    std::error_code ec;
    // When the write or the rename fails, the id still serves this run through s_deviceId, but a
    // later run will not find it. Passing `ec` keeps rename from throwing.
    if (FileUtils::writeStringToFile(id + "\n", temp)) std::filesystem::rename(temp, path, ec);
    return s_deviceId = id;
}

std::string HostApp::getMAC() {
    return "02:00:00:00:00:00";
}

std::string HostApp::getVersion() {
    return BLIB_VERSION;
}

std::string HostApp::getMetaData(const std::string& name) {
    const auto& meta = Settings::current().meta;
    auto it = meta.find(name);
    return it == meta.end() ? std::string() : it->second;
}

bool HostApp::openUrl(const std::string& url) {
    if (!isWebUrl(url)) return false;
    std::vector<char*> argv{const_cast<char*>(s_opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, s_opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Reaped in the background so that no zombie is left; xdg-open returns once the browser is started.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void HostApp::setUrlOpener(const std::string& program) {
    s_opener = program;
}

void HostApp::resetDeviceId() {
    // The file stays, so the next getDeviceId reads the same id back from it if it was saved.
    s_deviceId.clear();
}

}  // namespace blib::host
