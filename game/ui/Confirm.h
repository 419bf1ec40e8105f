#pragma once
#include "game/ui/Dialog.h"
#include "game/ui/PageTag.h"

namespace blib {
class Button;
class Ref;
}  // namespace blib

// The generic two-button confirmation (style 6). Confirming fires event 5, cancelling or closing fires
// event 6, each after the confirmation has left the screen; the page that opened it listens for both.
class Confirm : public Dialog {
public:
    Confirm() { m_tag = PAGE_CONFIRM; }
    bool init() override;

    void onClickConfirm(blib::Ref* sender);
    void onClickCancel(blib::Ref* sender);
    using Dialog::close;
    // Off the screen at once, without the slide-out.
    virtual void close();

    blib::Button* getConfirmButton() const { return m_confirm; }
    blib::Button* getCancelButton() const { return m_cancel; }
    blib::Button* getCloseButton() const { return m_closeButton; }
    PAGE_TAG getPageTag() const { return m_tag; }

protected:
    // The layout every confirmation shares, without registering: each class registers its own tag only.
    bool initConfirm();
    // The quit and replay confirmations: `title`, the broken life and the question; buttons moved down.
    void addGiveUpTexts(const char* title);

    blib::Button* m_confirm = nullptr;
    blib::Button* m_cancel = nullptr;
    PAGE_TAG m_tag;

private:
    blib::Button* m_closeButton = nullptr;
};
