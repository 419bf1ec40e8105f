#pragma once
#include <functional>
#include <string>

#include "engine/render/Label.h"
#include "engine/widgets/Widget.h"

namespace blib {

class EventListenerCustom;
class EventListenerKeyboard;

// A single-line text input. It shows its placeholder (in the placeholder colour) while empty. A click on
// it, or attachWithIME(), makes it the focused field: typed text (the "blib_text_input" event from the
// view or a script) is appended, Backspace deletes the last character, Enter detaches.
class TextField : public Widget {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static TextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return m_placeholder; }
    void setPlaceHolderColor(const Color3B& color) { setPlaceHolderColor(Color4B{color.r, color.g, color.b, 255}); }
    void setPlaceHolderColor(const Color4B& color);
    void setTextColor(const Color4B& color);
    void setFontSize(float size);
    float getFontSize() const { return m_label->getFontSize(); }
    // 0: no limit (in characters).
    void setMaxLength(size_t n) { m_maxLength = n; }
    void attachWithIME();
    void detachWithIME();
    bool getAttachWithIME() const;
    void addEventListener(EventCallback fn) { m_onEvent = std::move(fn); }
    Label* getLabel() const { return m_label; }

    void onExit() override;

protected:
    TextField() = default;
    ~TextField() override;
    void onClicked() override { attachWithIME(); }
    void insertText(const std::string& text);
    void deleteBackward();
    void refresh();
    void dropListeners();

    Label* m_label = nullptr;  // a child
    std::string m_text, m_placeholder;
    Color4B m_textColor{255, 255, 255, 255}, m_placeholderColor{127, 127, 127, 255};
    size_t m_maxLength = 0;
    EventCallback m_onEvent;
    EventListenerCustom* m_textListener = nullptr;   // retained while attached
    EventListenerKeyboard* m_keyListener = nullptr;  // retained while attached
};

}  // namespace blib
