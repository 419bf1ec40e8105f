#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/render/SpriteFrame.h"

namespace blib {

// A skeleton atlas in the libGDX text format: pages (images beside the atlas file) and named regions
// ("xy", "size", "orig", "offset", "rotate"; also the newer "bounds"/"offsets"). A rotated region is
// stored turned 90° clockwise in its page, as sprite-sheet frames are. Each region is kept as a sprite
// frame, so it can be registered in the sprite-frame cache under its name.
class SkeletonAtlas final : public Ref {
public:
    // Loaded once per file and kept; null when the file or one of its pages cannot be read.
    static SkeletonAtlas* create(const std::string& atlasFile);
    static SkeletonAtlas* createFromText(const std::string& text, const std::string& directory);
    // Forgets the kept atlases (those in use stay alive with their users).
    static void purgeCache();

    SpriteFrame* findRegion(const std::string& name) const;
    const std::map<std::string, RefPtr<SpriteFrame>>& getRegions() const { return m_regions; }
    // Adds every region to the sprite-frame cache under its name.
    void registerSpriteFrames() const;

private:
    SkeletonAtlas() = default;
    std::vector<RefPtr<Texture2D>> m_pages;
    std::map<std::string, RefPtr<SpriteFrame>> m_regions;
};

}  // namespace blib
