/*
 * Keeps sprite frames in one map by name and, for each loaded sheet, the list of names it added.
 * Loading resolves the sheet's path to a key, parses the property list, finds the texture unless
 * the caller gave one, and registers the frames with their aliases. Removing a sheet resolves the
 * same key and erases the names in its list.
 */
#include "engine/render/SpriteFrameCache.h"


#include "engine/platform/FileUtils.h"
#include "engine/render/Plist.h"
#include "engine/render/TextureCache.h"

namespace blib {
namespace {
SpriteFrameCache* s_instance = nullptr;

// Keeps the trailing slash, so a file name can be appended directly: "ui/menu.plist" gives "ui/",
// and a bare name gives an empty string.
std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A dot counts only after the last slash: "ui/menu.plist" becomes "ui/menu", while "v1.2/menu"
// stays whole.
std::string withoutExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// One frame's description in any of the packer's formats.
SpriteFrame* frameFrom(const Plist& d, int format, Texture2D* texture) {
    Rect rect;
    Vec2 offset;
    Size source;
    bool rotated = false;
    if (format == 0) {
        rect = Rect(static_cast<float>(d["x"].asNumber()), static_cast<float>(d["y"].asNumber()),
                    static_cast<float>(d["width"].asNumber()), static_cast<float>(d["height"].asNumber()));
        offset = Vec2(static_cast<float>(d["offsetX"].asNumber()), static_cast<float>(d["offsetY"].asNumber()));
        source = Size(static_cast<float>(d["originalWidth"].asNumber()),
                      static_cast<float>(d["originalHeight"].asNumber()));
    } else if (format == 1 || format == 2) {
        rect = d["frame"].asRect();
        rotated = format == 2 && d["rotated"].asBool();
        offset = d["offset"].asVec2();
        source = d["sourceSize"].asSize();
    } else {
        rect = d["textureRect"].asRect();
        rotated = d["textureRotated"].asBool();
        offset = d["spriteOffset"].asVec2();
        source = d["spriteSourceSize"].asSize();
        const Size sz = d["spriteSize"].asSize();
        // A positive spriteSize overrides the size read from textureRect; the origin still comes
        // from textureRect.
        if (sz.width > 0 && sz.height > 0) rect.size = sz;
    }
    // A frame without area yields null, which addFrames() skips without failing the rest of the
    // sheet.
    if (rect.size.width <= 0 || rect.size.height <= 0) return nullptr;
    return SpriteFrame::create(texture, rect, rotated, offset, source);
}
}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!s_instance) s_instance = new SpriteFrameCache();
    return s_instance;
}

// Drops the cache's references to its frames; the next getInstance() starts with an empty cache.
void SpriteFrameCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

// Loading, lookup and removal all go through this key, so different spellings that resolve to one
// file mean one sheet. A name that does not resolve is used as given.
std::string SpriteFrameCache::sheetKey(const std::string& plist) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    return full.empty() ? plist : full;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return m_sheets.count(sheetKey(plist)) != 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return addSpriteFramesWithFile(plist, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    const std::string key = sheetKey(plist);
    // A sheet already loaded keeps its frames and their texture, even if another texture is passed
    // this time.
    if (m_sheets.count(key)) return true;
    const std::string xml = FileUtils::getInstance()->getStringFromFile(key);
    if (xml.empty()) return false;
    return addFrames(key, xml, texture);
}

bool SpriteFrameCache::addFrames(const std::string& key, const std::string& xml, Texture2D* texture) {
    const Plist root = Plist::parse(xml);
    const Plist& frames = root["frames"];
    if (frames.kind() != Plist::Kind::Dict) return false;
    const Plist& meta = root["metadata"];
    const int format = static_cast<int>(meta["format"].asNumber(0));
    // frameFrom() treats whatever is not 0, 1 or 2 as format 3, so other numbers must be turned
    // away here.
    if (format < 0 || format > 3) return false;
    if (!texture) {
        std::string file = meta["realTextureFileName"].asString(meta["textureFileName"].asString());
        std::string path;
        if (!file.empty()) {
            path = directoryOf(key) + file;
            // Tries beside the sheet first, so "ui/menu.plist" naming "menu.png" looks for
            // "ui/menu.png", then falls back to the name as written in the sheet.
            if (!FileUtils::getInstance()->isFileExist(path)) path = file;
        } else {
            path = withoutExtension(key) + ".png";
        }
        texture = TextureCache::getInstance()->addImage(path);
        if (!texture) return false;
    }
    // This entry marks the sheet as loaded, so it is made only after the checks that can fail; a
    // failed load can be tried again.
    auto& names = m_sheets[key];
    for (const auto& [name, desc] : frames.dict()) {
        SpriteFrame* f = frameFrom(desc, format, texture);
        if (!f) continue;
        // A name already in the map is replaced by the newer frame.
        m_frames[name] = f;
        names.push_back(name);
        for (const Plist& alias : desc["aliases"].array()) {
            // An alias shares the frame object of its main name, and is listed as well so that
            // removing the sheet erases it too.
            m_frames[alias.asString()] = f;
            names.push_back(alias.asString());
        }
    }
    return true;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto it = m_sheets.find(sheetKey(plist));
    if (it == m_sheets.end()) return;
    for (const auto& name : it->second) m_frames.erase(name);
    m_sheets.erase(it);
}

// Adds no entry to a sheet's list; a null frame is ignored and does not clear an existing name.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame) m_frames[name] = frame;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { m_frames.erase(name); }

// The pointer is borrowed from the cache: hold a reference to use the frame after its name is
// removed.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::removeSpriteFrames() {
    m_frames.clear();
    m_sheets.clear();
}

}  // namespace blib
