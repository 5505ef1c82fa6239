#pragma once
// Builds a scene from its content file.
//
//   {"objects": [
//     {"name": "Door", "tag": "Lock", "active": true,
//      "position": [0, 1, 4], "rotation": [0, 90, 0], "scale": [1, 2, 0.1],
//      "components": [{"type": "BoxCollider", "enabled": true, "size": [1, 1, 1]}],
//      "children": [ ... ]}
//   ]}
//
// Objects and components are made first and their fields filled second, so
// a field may name any object of the scene. The first fault stops the build
// and comes back as one message naming the file, the object, the field and
// what was expected.
#include <memory>
#include <string>
#include <string_view>

namespace fk {

class Engine;
class Scene;

std::unique_ptr<Scene> buildScene(Engine& engine, std::string_view text, std::string_view label, std::string name,
                                  int buildIndex, std::string& error);

}  // namespace fk
