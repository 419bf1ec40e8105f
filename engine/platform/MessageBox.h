#pragma once
#include <string>
#include <vector>

namespace blib {

// The answers of a headless run to the questions the host would put to the player (the exit
// confirmation and the like): the next scripted answer, else the first button. In a window the game asks
// with pages of its own, never with an OS dialog, so a question that reaches here there has nobody to
// answer it: -1, no choice, never a yes.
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
