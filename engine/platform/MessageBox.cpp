/*
 * Answers questions without showing anything: scripted answers are used up in the order they were
 * queued, and each title is logged.
 */
#include "engine/platform/MessageBox.h"

#include <deque>

namespace blib {
namespace {
bool s_headless = true;
std::deque<int> s_answers;
std::vector<std::string> s_asked;
}  // namespace

void MessageBox::setHeadless(bool headless) { s_headless = headless; }
void MessageBox::pushScriptedAnswer(int answer) { s_answers.push_back(answer); }
const std::vector<std::string>& MessageBox::asked() { return s_asked; }

int MessageBox::ask(const std::string& title, const std::string&, const std::vector<std::string>& buttons) {
    // Logged before the early returns, so a question that gets -1 in a window still shows up in
    // asked().
    s_asked.push_back(title);
    if (!s_headless) return -1;
    if (s_answers.empty()) return buttons.empty() ? -1 : 0;
    const int answer = s_answers.front();
    s_answers.pop_front();
    return answer;
}

}  // namespace blib
