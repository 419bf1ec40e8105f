#pragma once
#include <vector>

#include "engine/core/Node.h"

namespace blib {
class LayerColor;
class Sprite;
}  // namespace blib

// The "loading..." overlay shown while something slow is under way: hopping letters and a spinner of
// eight fading arms, on the notification node above every scene, with a block layer that swallows every
// touch while it shows. One overlay for the process, hidden rather than destroyed.
class Loading final : public blib::Node {
public:
    static Loading* create();
    bool init() override;

    // The one overlay (Loading::s_loading), made on first use.
    static Loading* getInstance();

    void show();
    void hide();
    // Whether it is showing (visible and swallowing touches).
    bool isShowing() const { return isVisible() && m_block != nullptr; }

    const std::vector<blib::Sprite*>& getLetters() const { return m_letters; }
    const std::vector<blib::Sprite*>& getArms() const { return m_arms; }
    blib::LayerColor* getBlockLayer() const { return m_block; }

    static Loading* s_loading;

private:
    Loading() = default;
    void restLetters();
    void hopLetters();
    void stepSpinner();
    void attachToNotificationNode();

    std::vector<blib::Sprite*> m_letters;  // children
    std::vector<blib::Sprite*> m_arms;     // the "ld_0" sprite of each arm, children of their arm nodes
    blib::LayerColor* m_block = nullptr;   // a child while showing
};
