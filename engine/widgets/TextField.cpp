/*
 * Keeps an editable string and shows it, or the placeholder, through one child label. Attaching
 * takes the input focus and registers a text and a key listener, whose events reach insertText()
 * and deleteBackward(). Those change m_text, call refresh() and then tell the event listener.
 * Detaching gives up the focus and releases both listeners through dropListeners().
 */
#include "engine/widgets/TextField.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/RefPtr.h"
#include "engine/render/Ime.h"

namespace blib {
namespace {
// Counts characters, not bytes, by skipping UTF-8 continuation bytes (binary 10xxxxxx): "é" is C3
// A9 and counts once.
size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    auto* f = new TextField();
    f->init();
    f->autorelease();
    f->m_placeholder = placeholder;
    f->m_label = Label::createWithSystemFont("", fontName, fontSize);
    f->m_label->setAnchorPoint({0.5f, 0.5f});
    f->addChild(f->m_label, -1);
    f->setTouchEnabled(true);
    f->refresh();
    return f;
}

TextField::~TextField() {
    // The callback given to Ime::attach() and both listeners capture a raw this, so none of them
    // may outlive the field.
    Ime::detach(this);
    dropListeners();
}

void TextField::refresh() {
    const bool empty = m_text.empty();
    m_label->setTextColor(empty ? m_placeholderColor : m_textColor);
    m_label->setString(empty ? m_placeholder : m_text);
    // Keep a touchable area even while there is nothing to show.
    Size s = m_label->getContentSize();
    // At a font size of 20 the fallback area is 80 by 24.
    if (s.height <= 0) s = Size(m_label->getFontSize() * 4, m_label->getFontSize() * 1.2f);
    setContentSize(s);
    m_label->setPosition(s.width / 2, s.height / 2);
}

void TextField::setString(const std::string& text) {
    m_text = text;
    refresh();
}

void TextField::setPlaceHolder(const std::string& text) {
    m_placeholder = text;
    refresh();
}

void TextField::setPlaceHolderColor(const Color4B& color) {
    m_placeholderColor = color;
    refresh();
}

void TextField::setTextColor(const Color4B& color) {
    m_textColor = color;
    refresh();
}

void TextField::setFontSize(float size) {
    m_label->setFontSize(size);
    refresh();
}

bool TextField::getAttachWithIME() const { return Ime::isAttached(this); }

void TextField::attachWithIME() {
    // A second attach would overwrite both retained listener pointers without releasing them.
    if (Ime::isAttached(this)) return;
    Ime::attach(this, [this] {
        dropListeners();
        if (m_onEvent) m_onEvent(this, EventType::DETACH_WITH_IME);
    });
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    m_textListener = EventListenerCustom::create(Ime::TEXT_EVENT, [this](EventCustom* e) {
        if (auto* text = static_cast<const std::string*>(e->getUserData())) insertText(*text);
    });
    m_textListener->retain();
    dispatcher->addEventListenerWithFixedPriority(m_textListener, 1);
    m_keyListener = EventListenerKeyboard::create();
    m_keyListener->retain();
    m_keyListener->onKeyPressed = [this](KeyCode k, void*) {
        if (k == KeyCode::BACKSPACE) deleteBackward();
        if (k == KeyCode::ENTER) detachWithIME();
    };
    dispatcher->addEventListenerWithFixedPriority(m_keyListener, -1);
    if (m_onEvent) m_onEvent(this, EventType::ATTACH_WITH_IME);
}

void TextField::detachWithIME() {
    // Lets onExit() call this for an unfocused field without reporting a detach that did not
    // happen.
    if (!Ime::isAttached(this)) return;
    Ime::detach(this);
    // Dropped before the event fires, so a handler that attaches again keeps its new listeners.
    dropListeners();
    if (m_onEvent) m_onEvent(this, EventType::DETACH_WITH_IME);
}

void TextField::dropListeners() {
    auto drop = [](auto*& listener) {
        if (!listener) return;
        // At shutdown the director may already be gone; the reference is still released.
        if (Director::exists()) Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
        listener = nullptr;
    };
    drop(m_textListener);
    drop(m_keyListener);
}

void TextField::onExit() {
    detachWithIME();
    Widget::onExit();
}

void TextField::insertText(const std::string& text) {
    // Holds the field alive until the end, since the event listener may remove it from the scene.
    RefPtr<TextField> keep(this);
    std::string add;
    for (char c : text)
        if (c != '\n' && c != '\r') add += c;
    if (add.empty()) return;
    if (m_maxLength > 0) {
        // Whole characters only, up to the limit.
        std::string cut;
        size_t n = utf8Length(m_text);
        // Copies one lead byte with its continuation bytes per round, so a character is never
        // split. With a limit of 5 and "abc" present, inserting "déf" adds "dé" and drops the "f".
        for (size_t i = 0; i < add.size() && n < m_maxLength;) {
            size_t len = 1;
            while (i + len < add.size() && (static_cast<unsigned char>(add[i + len]) & 0xC0) == 0x80) ++len;
            cut += add.substr(i, len);
            i += len;
            ++n;
        }
        add = cut;
        if (add.empty()) return;
    }
    m_text += add;
    refresh();
    if (m_onEvent) m_onEvent(this, EventType::INSERT_TEXT);
}

void TextField::deleteBackward() {
    if (m_text.empty()) return;
    // Steps back over continuation bytes to the lead byte: for "aé" (61 C3 A9) i goes from 2 to 1,
    // and erasing from there leaves "a".
    size_t i = m_text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(m_text[i]) & 0xC0) == 0x80) --i;
    m_text.erase(i);
    refresh();
    if (m_onEvent) m_onEvent(this, EventType::DELETE_BACKWARD);
}

}  // namespace blib
