#pragma once

namespace blib {

// What a body's shapes are made of. Density is mass per square unit (it only matters for dynamic bodies);
// restitution and friction of two touching shapes are multiplied together, so an edge of restitution 1
// gives back exactly what the other shape's own restitution allows.
struct PhysicsMaterial {
    float density = 0.1f;
    float restitution = 0.5f;
    float friction = 0.5f;

    constexpr PhysicsMaterial() = default;
    constexpr PhysicsMaterial(float density_, float restitution_, float friction_)
        : density(density_), restitution(restitution_), friction(friction_) {}
};

}  // namespace blib
