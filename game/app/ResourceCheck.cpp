/*
 * Walks the build's manifest line by line and holds each listed file against the resources folder,
 * stopping at the first problem. A file has to exist, then have the listed size, and only then is
 * its content looked at. The helpers answer with the tail of a sentence or with an empty string,
 * and check() puts the resource's name in front of it, so empty means success at both levels.
 * Files in the folder that the manifest does not list are not noticed.
 */
#include "game/app/ResourceCheck.h"

#include <cjson/cJSON.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/render/Plist.h"

namespace {
namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PNG starts with its signature and ends with its IEND chunk: a file cut short loses the end. Only the
// two ends are read (the pictures are most of the resources' bytes).
bool looksLikePng(const fs::path& path, std::uintmax_t size) {
    // The IEND chunk holds no data, so its checksum is the same in every PNG, and type plus
    // checksum make a fixed eight-byte ending.
    static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
    static const std::string kEnd("IEND\xae\x42\x60\x82", 8);
    // The signature takes 8 bytes and a whole IEND chunk 12 (length, type, checksum). This also
    // keeps the unsigned `size - 8` below from wrapping on a tiny file.
    if (size < 8 + 12) return false;
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0'), tail(8, '\0');
    in.read(head.data(), 8);
    in.seekg(static_cast<std::streamoff>(size - 8));
    in.read(tail.data(), 8);
    // The stream tests false here if the file did not open or either read came up short.
    return in && head == kSignature && tail == kEnd;
}

bool looksLikeJson(const std::string& bytes) {
    cJSON* doc = cJSON_ParseWithLength(bytes.data(), bytes.size());
    const bool ok = doc != nullptr;
    cJSON_Delete(doc);
    return ok;
}

// Empty when the file reads as its kind; else why not.
std::string contentProblem(const fs::path& path, const std::string& ext, std::uintmax_t size) {
    if (ext == ".png") return looksLikePng(path, size) ? "" : "is not a whole PNG picture";
    // Other kinds, such as sounds, pass on their size alone. The extension is compared as written,
    // in lower case and with its dot.
    if (ext != ".plist" && ext != ".json") return {};
    const std::string bytes = readAll(path);
    if (ext == ".json") return looksLikeJson(bytes) ? "" : "is not valid JSON";
    return blib::Plist::parse(bytes).isNone() ? "is not a property list" : "";
}
}  // namespace

std::string ResourceCheck::check(const std::string& root) {
    const fs::path dir(root);
    std::ifstream manifest(dir / kManifest);
    if (!manifest)
        return "the resources folder " + root + " has no " + kManifest +
               " (--resources must name the Resources folder the build made)";
    std::string line;
    int number = 0;
    while (std::getline(manifest, line)) {
        ++number;
        if (line.empty()) continue;
        std::istringstream in(line);
        unsigned long long size = 0;
        std::string name;
        // A line is a size, blanks, then the name up to the end of the line, so "120 my logo.png"
        // gives 120 and "my logo.png".
        if (!(in >> size) || !(in >> std::ws) || !std::getline(in, name) || name.empty())
            return std::string(kManifest) + ":" + std::to_string(number) + " is damaged";
        const fs::path path = dir / name;
        std::error_code ec;
        // With an error code, a missing file is reported through `ec` instead of an exception.
        const auto actual = fs::file_size(path, ec);
        if (ec) return "the resource " + name + " is missing from " + root;
        if (actual != size)
            return "the resource " + name + " is damaged (" + std::to_string(actual) + " bytes, the build made " +
                   std::to_string(size) + ")";
        if (std::string why = contentProblem(path, path.extension().string(), actual); !why.empty())
            return "the resource " + name + " is damaged: it " + why;
    }
    return {};
}
