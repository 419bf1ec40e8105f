#pragma once
#include <functional>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/widgets/Widget.h"

namespace blib {

// A box with a check mark on top. A click toggles the mark first; then the selection listener (and the
// touch and click callbacks) run, so they always see the new state. setSelected() changes the mark
// without telling the listener.
class CheckBox : public Widget {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using SelectCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create(const std::string& box, const std::string& mark, TextureResType type = TextureResType::PLIST);

    void setSelected(bool on);
    bool isSelected() const { return m_selected; }
    void addEventListener(SelectCallback fn) { m_onSelect = std::move(fn); }
    Sprite* getRendererBackground() const { return m_box; }
    Sprite* getRendererFrontCross() const { return m_mark; }

protected:
    CheckBox() = default;
    void onClicked() override;
    Sprite* m_box = nullptr;
    Sprite* m_mark = nullptr;
    bool m_selected = false;
    SelectCallback m_onSelect;
};

}  // namespace blib
