/*
 * Walks a parsed scene depth first and gathers a message for each asset name that meshKnown,
 * materialKnown or spriteKnown rejects. checkSceneAssetNames starts the walk at each entry of the
 * top-level "objects"; from there an object's components are checked before its children, so a
 * parent's messages come before those of its descendants. The messages collect in one vector
 * shared by the whole walk. Values of an unexpected JSON type are passed over, not reported,
 * except that a mesh that is not a string is checked as the default.
 */
#include "platform/render/assets/content_check.hpp"

#include "platform/render/assets/material.hpp"
#include "platform/render/assets/mesh.hpp"
#include "platform/render/assets/sprite.hpp"

namespace fk::render {

namespace {

// Fields of the game's and kits' components that hold sprites, besides "sprite".
constexpr const char* kSpriteFields[] = {"batterySprites", "interactIcon", "standardIcon", "pages", "picture", "newImage"};

// Holds the state of one walk: object() recurses through the scene, sprite() through a field's
// value, and both add to errors through report().
struct Walker {
    // A view, not a copy: the caller's text must outlive the walk.
    std::string_view file;
    std::vector<std::string> errors;

    // For a file "a.json" this gives: a.json: object "Room/Lamp", MeshRenderer.mesh: no mesh is
    // called "cub".
    void report(const std::string& object, const std::string& type, const std::string& field, const char* what, const std::string& name) {
        errors.push_back(std::string(file) + ": object \"" + object + "\", " + type + "." + field + ": no " + what + " is called \"" + name + "\"");
    }

    // Takes a name, an object with a string "name", or an array of these nested to any depth. The
    // field is reported without an array index, so two unknown names in one list give messages
    // that differ only in the name.
    void sprite(const std::string& object, const std::string& type, const std::string& field, const nlohmann::json& v) {
        if (v.is_array()) {
            for (const auto& item : v) sprite(object, type, field, item);
            return;
        }
        std::string name;
        if (v.is_string()) name = v.get<std::string>();
        else if (v.is_object() && v.contains("name") && v["name"].is_string()) name = v["name"].get<std::string>();
        else return;  // not a sprite: the scene loader reports what it expected
        if (!spriteKnown(name)) report(object, type, field, "sprite", name);
    }

    // The path grows with each level: "Lamp" under "Room" becomes "Room/Lamp", and a child without
    // a string name becomes "Room/?". Siblings of the same name share a path, so a path need not
    // be unique.
    void object(const nlohmann::json& o, const std::string& parent) {
        if (!o.is_object()) return;
        const std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "?";
        const std::string path = parent.empty() ? name : parent + "/" + name;
        if (o.contains("components") && o["components"].is_array()) {
            for (const auto& c : o["components"]) {
                if (!c.is_object()) continue;
                // A component without a usable type is still searched for sprites below, and is
                // reported as "?".
                const std::string type = c.contains("type") && c["type"].is_string() ? c["type"].get<std::string>() : "?";
                if (type == "MeshRenderer") {
                    // A missing mesh, or one that is not a string, is checked as "cube", so the
                    // default has to be a known mesh too.
                    const std::string mesh = c.contains("mesh") && c["mesh"].is_string() ? c["mesh"].get<std::string>() : "cube";
                    if (!meshKnown(mesh)) report(path, type, "mesh", "mesh", mesh);
                    // A material has no default here: when it is absent or not a string there is
                    // no name to check.
                    if (c.contains("material") && c["material"].is_string() && !materialKnown(c["material"].get<std::string>()))
                        report(path, type, "material", "material", c["material"].get<std::string>());
                }
                // The sprite fields are looked for whatever the component's type, so a new
                // component using one of these field names is covered without a change. A field
                // with a new name has to be added to kSpriteFields.
                if (c.contains("sprite")) sprite(path, type, "sprite", c["sprite"]);
                for (const char* field : kSpriteFields)
                    if (c.contains(field)) sprite(path, type, field, c[field]);
            }
        }
        if (o.contains("children") && o["children"].is_array())
            for (const auto& child : o["children"]) object(child, path);
    }
};

}  // namespace

// A scene that is not an object, or has no "objects" array, gives an empty result, just as one
// whose names are all known does.
std::vector<std::string> checkSceneAssetNames(const nlohmann::json& scene, std::string_view file) {
    Walker w{file, {}};
    if (scene.is_object() && scene.contains("objects") && scene["objects"].is_array())
        for (const auto& o : scene["objects"]) w.object(o, "");
    // errors is a member of a local, which a plain return would copy; the move hands over its
    // storage.
    return std::move(w.errors);
}

}  // namespace fk::render
