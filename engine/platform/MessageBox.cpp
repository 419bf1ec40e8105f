#include "engine/platform/MessageBox.h"

#include <SDL.h>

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

int MessageBox::ask(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) {
    s_asked.push_back(title);
    if (s_headless) {
        if (s_answers.empty()) return buttons.empty() ? -1 : 0;
        int answer = s_answers.front();
        s_answers.pop_front();
        return answer;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i + 1 == buttons.size()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, static_cast<int>(i), buttons[i].c_str()});
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = SDL_GL_GetCurrentWindow();
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int chosen = -1;
    // A box that could not be shown was answered by nobody: never the first button.
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return -1;
    return chosen;
}

}  // namespace blib
