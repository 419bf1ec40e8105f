/*
 * Publishes the live Application through a file-local pointer, so getInstance() returns null
 * before construction and after destruction.
 */
#include "engine/core/Application.h"

#include <cassert>

namespace blib {
namespace {
Application* s_app = nullptr;
}

Application::Application() {
    assert(!s_app && "only one Application may exist");
    s_app = this;
}

Application::~Application() {
    if (s_app == this) s_app = nullptr;
}

Application* Application::getInstance() { return s_app; }

}  // namespace blib
