#pragma once
#include <string>

#include "engine/widgets/Widget.h"

namespace blib {

// An invisible touch area with a click callback: it draws nothing, yet takes touches like any widget
// (it must itself be visible, as must its ancestors). Made with a size, or with the size of a frame.
class MenuItem : public Widget {
public:
    static MenuItem* create(const Size& size, ClickCallback onClick);
    // Null when the frame does not exist.
    static MenuItem* createWithFrame(const std::string& frameName, ClickCallback onClick);

protected:
    MenuItem() = default;
};

}  // namespace blib
