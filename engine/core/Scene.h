#pragma once
#include <string>

#include "engine/core/Node.h"

namespace blib {

// The root of what the director shows. It covers the design size and places its corner at its position.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    // A name for tools and the dump ("logo", "battle", ...); the class name when left empty.
    void setSceneName(const std::string& name) { m_sceneName = name; }
    const std::string& getSceneName() const { return m_sceneName; }

protected:
    Scene() = default;
    std::string m_sceneName;
};

// A full-screen container (the base of pages and dialogs): design-sized, corner at its position.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

protected:
    Layer() = default;
};

}  // namespace blib
