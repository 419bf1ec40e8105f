#pragma once
#include <string>

#include "engine/core/Scene.h"

namespace blib {

class Node;

// Every kind of node the engine draws, side by side, for eyes and screenshot tests: sprites (rotated,
// half transparent, flipped, from a rotated sheet frame), a colour layer, nine-slices at two sizes, a
// particle system clipped by a star, grey-out, text, the widgets, a loading bar, particles, skeletons
// (one alone, several in a batch), a frame animation. Its pictures are drawn in code and written to
// `assetDir` (by default "gallery/" in the writable folder); the game's own sheets are shown as well
// when they are among the resources.
class GalleryScene : public Scene {
public:
    static GalleryScene* create(const std::string& assetDir = "");
    bool init() override;
    // The text the gallery's text field holds (for tests).
    std::string getTypedText() const;

protected:
    GalleryScene() = default;
    Node* cell(int column, int row, const std::string& title, bool dark = false);
    void addSprites(), addLayersAndSlices(), addClipAndGrey(), addText(), addWidgets(), addEffects(), addGameAssets();

    std::string m_assetDir;
    float m_cellW = 0, m_cellH = 0;
    Node* m_textField = nullptr;
};

}  // namespace blib
