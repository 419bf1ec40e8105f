#pragma once
#include <functional>

namespace blib {

// The one text input method: at most one text field is attached at a time. The view opens or closes the
// platform's text input when a field attaches or detaches, and sends typed text as the custom event
// "blib_text_input" (a std::string*), the same event a script's `type` line sends.
class Ime final {
public:
    static constexpr const char* TEXT_EVENT = "blib_text_input";

    // `owner` becomes the focused field (replacing any other, which is told through its detach callback).
    static void attach(void* owner, std::function<void()> onDetached);
    // Only the focused owner can detach itself.
    static void detach(void* owner);
    static bool isAttached(const void* owner);
    static bool hasFocus();
    // The view's hook: true when text input should be on.
    static void setKeyboardHook(std::function<void(bool open)> hook);
};

}  // namespace blib
