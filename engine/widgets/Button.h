#pragma once
#include <string>

#include "engine/render/Sprite.h"
#include "engine/widgets/Widget.h"

namespace blib {

// A push button: a normal picture, optional pressed and disabled pictures. Without a pressed picture the
// normal one is scaled by 1 + zoom scale while pressed (0.1 by default; −0.1 shrinks it). It is
// touch-enabled and swallows touches from the start.
class Button : public Widget {
public:
    static Button* create(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "",
                          TextureResType type = TextureResType::PLIST);

    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::PLIST);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::PLIST);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::PLIST);
    void setZoomScale(float scale) { m_zoomScale = scale; }
    float getZoomScale() const { return m_zoomScale; }
    void setPressedActionEnabled(bool on) { m_pressedAction = on; }
    // The normal picture (children placed on the button's picture go here).
    Sprite* getRendererNormal() const { return m_normal; }
    void setEnabled(bool on) override;

protected:
    Button() = default;
    bool init() override;
    void onPressStateChanged(bool pressed) override;
    void refresh();
    Sprite* m_normal = nullptr;    // children of the button
    Sprite* m_pressed = nullptr;
    Sprite* m_disabled = nullptr;
    float m_zoomScale = 0.1f;
    bool m_pressedAction = true;
};

}  // namespace blib
