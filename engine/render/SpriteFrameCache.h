#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/render/SpriteFrame.h"

namespace blib {

// Sprite frames by name, filled from texture-packer sheets (XML property lists, formats 0 to 3) or one
// by one. Each sheet remembers its frames so that it can be removed again as a whole.
class SpriteFrameCache final {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // Loads the sheet and its texture (the sheet's "textureFileName", beside the sheet, else the sheet's
    // name with ".png"); false when either is missing or unreadable. Loading a sheet again does nothing.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    void removeSpriteFramesFromFile(const std::string& plist);

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    void removeSpriteFrameByName(const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeSpriteFrames();
    size_t size() const { return m_frames.size(); }

private:
    SpriteFrameCache() = default;
    std::string sheetKey(const std::string& plist) const;
    bool addFrames(const std::string& key, const std::string& xml, Texture2D* texture);

    std::map<std::string, RefPtr<SpriteFrame>> m_frames;
    std::map<std::string, std::vector<std::string>> m_sheets;  // sheet full path → its frame names
};

}  // namespace blib
