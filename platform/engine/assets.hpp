#pragma once
// Assets that scene content names. The headless engine keeps only what the
// game reads from them (a sprite's size); a renderer finds the picture by name.
#include <string>

namespace fk {

struct Sprite {
    std::string name;
    float width = 0;   // world units at scale 1
    float height = 0;
    bool valid() const { return !name.empty(); }
};

}  // namespace fk
