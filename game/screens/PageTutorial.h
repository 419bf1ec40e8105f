#pragma once
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"

namespace blib {
class EventListenerTouchOneByOne;
class Sprite;
}  // namespace blib

// One tutorial hint: a trail of three clouds from the pointed spot out to a text picture, the helper on
// the big cloud and the pointing finger. It hears every touch without taking it (the pointed button still
// works) and goes away when the first touch ends.
class PageTutorial final : public blib::Node {
public:
    static PageTutorial* create();
    bool init() override;
    ~PageTutorial() override;

    void setText(const std::string& frameName);
    void setFocus(const blib::Vec2& pos);
    // In the big cloud's space.
    void setHelper(const blib::Vec2& pos);
    void setCloud(const blib::Vec2& pos, float distance, float angle);
    // The big cloud's size (1 = its picture's); the text is set smaller where it would not fit inside.
    void setCloudScale(float scale);

    // A clean-up (the page under the hint closing) drops the listener; it comes back when the hint shows
    // again.
    void onEnter() override;

    const std::vector<blib::Sprite*>& getClouds() const { return m_clouds; }
    blib::Node* getFinger() const { return m_finger; }
    blib::Sprite* getText() const { return m_text; }
    blib::Sprite* getHelper() const { return m_helper; }

private:
    PageTutorial() = default;
    void listen();
    void dismiss();
    void fitText();

    std::vector<blib::Sprite*> m_clouds;  // small, middle, big
    blib::Node* m_finger = nullptr;
    blib::Sprite* m_text = nullptr;
    blib::Sprite* m_helper = nullptr;
    blib::RefPtr<blib::EventListenerTouchOneByOne> m_listener;
    bool m_dismissed = false;
    float m_cloudScale = 1;
};
