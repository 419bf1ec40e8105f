#pragma once

#include "game/ui/Dialog.h"
#include "game/ui/PageTag.h"

namespace blib {
class Button;
class CheckBox;
class Ref;
}  // namespace blib
class Battle;
class PageOptionSlider;

// The pause page over a level (PAGE_TAG 9): the game behind it stops while it is open; it resumes,
// replays or quits the level and carries the music and sound switches and their volumes. Every way out
// resumes the game.
class PagePause final : public Dialog {
public:
    bool init() override;
    void onEnter() override;
    void onExit() override;

    using Dialog::close;
    // Hides, takes the page off the screen, then `done`.
    void close(Done done) override;

    void onClickClose(blib::Ref* sender);
    void onClickReplay(blib::Ref* sender);
    // Builds the stage afresh and swaps the level for the new one; `flag` goes to the new level.
    void replay(blib::Ref* sender, bool flag);
    void onClickBack2Menu(blib::Ref* sender);
    void back2Menu(blib::Ref* sender);
    void onClickMusic(blib::Ref* sender);
    void onClickSound(blib::Ref* sender);

    Battle* battle = nullptr;

    blib::Button* getButton(int tag) const;
    blib::CheckBox* getMusicSwitch() const { return m_music; }
    blib::CheckBox* getSoundSwitch() const { return m_sound; }
    PageOptionSlider* getMusicLevel() const { return m_musicLevel; }
    PageOptionSlider* getSoundLevel() const { return m_soundLevel; }

private:
    using Dialog::init;
    // The page steps aside for a confirmation and comes back if it is cancelled.
    void askFirst(PAGE_TAG confirmation, std::function<void()> onConfirmed);
    bool levelStarted() const;
    void addSliders();

    blib::CheckBox* m_music = nullptr;
    blib::CheckBox* m_sound = nullptr;
    PageOptionSlider* m_musicLevel = nullptr;
    PageOptionSlider* m_soundLevel = nullptr;
};
