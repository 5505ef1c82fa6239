#pragma once
// Checks that every mesh, material and sprite a scene file names is one the
// assets can make: one message per unknown name, naming the file, the
// object (a path of names), the field and the name.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fk::render {

// Where scene content names assets: a MeshRenderer's "mesh" (default
// "cube") and "material", and every field holding a sprite (an Image's or a
// SpriteRenderer's "sprite", and the sprite lists and icons of the kits).
std::vector<std::string> checkSceneAssetNames(const nlohmann::json& scene, std::string_view file);

}  // namespace fk::render
