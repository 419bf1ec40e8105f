#pragma once
#include <string>
#include <vector>

namespace blib {

// A modal question to the player with a few buttons (the desktop stand-in for the phone's system
// dialogs). Returns the index of the button chosen, or -1 when the box was closed without a choice.
// In headless runs nothing is shown: the next scripted answer is taken, else the first button.
class MessageBox final {
public:
    static int ask(const std::string& title, const std::string& text, const std::vector<std::string>& buttons);

    static void setHeadless(bool headless);
    // Queues the answer the next headless question gets (button index, or -1).
    static void pushScriptedAnswer(int answer);
    // The questions asked so far (title, for tests and the dump).
    static const std::vector<std::string>& asked();
};

}  // namespace blib
