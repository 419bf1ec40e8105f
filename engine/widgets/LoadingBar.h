#pragma once
#include <string>

#include "engine/render/Sprite.h"
#include "engine/widgets/Widget.h"

namespace blib {

// A bar that shows the left (or right) part of its picture: `percent` of its width, 0 to 100.
class LoadingBar : public Sprite {
public:
    enum class Direction { LEFT, RIGHT };  // the side the fill grows from

    static LoadingBar* create(const std::string& name, TextureResType type = TextureResType::PLIST, float percent = 100);
    void setPercent(float percent);
    float getPercent() const { return m_percent; }
    void setDirection(Direction d) { m_direction = d; }
    Direction getDirection() const { return m_direction; }

    void draw(Renderer* renderer, const AffineTransform& world) override;

protected:
    LoadingBar() = default;
    float m_percent = 100;
    Direction m_direction = Direction::LEFT;
};

}  // namespace blib
