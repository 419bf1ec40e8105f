/*
 * Parses a text atlas into page textures and named sprite frames, and keeps one parsed atlas per
 * resolved path. createFromText first gathers every region's numbers into RegionDesc records, then
 * builds the frames in a second pass, because a frame needs all properties of its region and these
 * may come in any order. A missing page or an unreadable number rejects the whole atlas, and
 * create does not keep a failure, so a later call tries again.
 */
#include "engine/fx/SkeletonAtlas.h"

#include <sstream>

#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace blib {
namespace {
std::map<std::string, RefPtr<SkeletonAtlas>>& kept() {
    static std::map<std::string, RefPtr<SkeletonAtlas>> atlases;
    return atlases;
}

// Carriage returns are stripped too, so files with CRLF line ends parse the same.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// An empty part counts as 0, so "4,,6" gives 4, 0, 6. Text that is no number makes std::stof
// throw, which createFromText turns into null.
std::vector<float> numbers(const std::string& s) {
    std::vector<float> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ',')) out.push_back(std::stof(trim(part).empty() ? "0" : trim(part)));
    return out;
}

struct RegionDesc {
    std::string name;
    int page = -1;
    float x = 0, y = 0, w = 0, h = 0, origW = 0, origH = 0, offX = 0, offY = 0;
    bool rotate = false;
};
}  // namespace

SkeletonAtlas* SkeletonAtlas::create(const std::string& atlasFile) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(atlasFile);
    if (full.empty()) return nullptr;
    if (auto it = kept().find(full); it != kept().end()) return it->second.get();
    // The directory keeps its slash: "fx/a.atlas" gives "fx/". Without a slash, npos + 1 wraps to
    // 0 and the directory is empty.
    SkeletonAtlas* a = createFromText(FileUtils::getInstance()->getStringFromFile(full),
                                      full.substr(0, full.find_last_of('/') + 1));
    if (a) kept()[full] = a;
    return a;
}

void SkeletonAtlas::purgeCache() { kept().clear(); }

SkeletonAtlas* SkeletonAtlas::createFromText(const std::string& text, const std::string& directory) {
    if (text.empty()) return nullptr;
    auto* atlas = new SkeletonAtlas();
    atlas->autorelease();
    std::vector<RegionDesc> regions;
    std::stringstream in(text);
    std::string raw;
    bool expectPage = true;
    // Points into the regions vector, which may move its elements on push_back; it is set again
    // right after each push, so it does not dangle.
    RegionDesc* region = nullptr;
    try {
        while (std::getline(in, raw)) {
            const std::string line = trim(raw);
            if (line.empty()) {
                expectPage = true;
                region = nullptr;
                continue;
            }
            // A line without a colon is a name: the page image at the start or after a blank line,
            // otherwise a region on the latest page.
            const auto colon = line.find(':');
            if (colon == std::string::npos) {
                if (expectPage) {
                    Texture2D* t = TextureCache::getInstance()->addImage(directory + line);
                    if (!t) t = TextureCache::getInstance()->addImage(line);
                    if (!t) return nullptr;
                    atlas->m_pages.emplace_back(t);
                    expectPage = false;
                    region = nullptr;
                } else {
                    regions.push_back(RegionDesc{});
                    region = &regions.back();
                    region->name = line;
                    region->page = static_cast<int>(atlas->m_pages.size()) - 1;
                }
                continue;
            }
            // The skip must come before numbers(), since a page value such as a filter name would
            // throw there and reject the atlas.
            if (!region) continue;  // page properties (size, format, filter, repeat)
            const std::string key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
            const auto n = numbers(value == "true" || value == "false" ? "0" : value);
            if (key == "rotate") region->rotate = value == "true" || value == "90";
            else if (key == "xy" && n.size() >= 2) { region->x = n[0]; region->y = n[1]; }
            else if (key == "size" && n.size() >= 2) { region->w = n[0]; region->h = n[1]; }
            else if (key == "orig" && n.size() >= 2) { region->origW = n[0]; region->origH = n[1]; }
            else if (key == "offset" && n.size() >= 2) { region->offX = n[0]; region->offY = n[1]; }
            else if (key == "bounds" && n.size() >= 4) { region->x = n[0]; region->y = n[1]; region->w = n[2]; region->h = n[3]; }
            else if (key == "offsets" && n.size() >= 4) { region->offX = n[0]; region->offY = n[1]; region->origW = n[2]; region->origH = n[3]; }
        }
    } catch (const std::exception&) {
        return nullptr;  // a number that is not one
    }
    for (const RegionDesc& r : regions) {
        if (r.page < 0 || r.w <= 0 || r.h <= 0) continue;
        // Without "orig" the region counts as untrimmed. With w = 20, ow = 30 and offX = 4, the
        // centre offset below is 4 + 10 - 15 = -1.
        const float ow = r.origW > 0 ? r.origW : r.w, oh = r.origH > 0 ? r.origH : r.h;
        // libGDX gives the padding left of and below the trimmed picture; frames want the centre's offset.
        const Vec2 offset(r.offX + r.w / 2 - ow / 2, r.offY + r.h / 2 - oh / 2);
        SpriteFrame* f = SpriteFrame::create(atlas->m_pages[static_cast<size_t>(r.page)].get(),
                                             Rect(r.x, r.y, r.w, r.h), r.rotate, offset, Size(ow, oh));
        // When a name occurs twice, the later region replaces the earlier one.
        if (f) atlas->m_regions[r.name] = f;
    }
    return atlas;
}

SpriteFrame* SkeletonAtlas::findRegion(const std::string& name) const {
    auto it = m_regions.find(name);
    return it == m_regions.end() ? nullptr : it->second.get();
}

void SkeletonAtlas::registerSpriteFrames() const {
    auto* cache = SpriteFrameCache::getInstance();
    for (const auto& [name, frame] : m_regions) cache->addSpriteFrame(frame.get(), name);
}

}  // namespace blib
