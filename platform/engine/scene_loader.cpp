/*
 * Builds a scene from JSON text in two passes. The first walks the object tree, creating each
 * object with its components and queueing every component's JSON; the second assigns the queued
 * fields, when all objects exist, so a reference may name an object that comes later in the text.
 * The first error ends the build, is reported with the label and usually the object's path, and
 * the partly built scene is discarded. The queue points into the parsed document, which therefore
 * has to outlive the build.
 */
#include "platform/engine/scene_loader.hpp"

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/reflection.hpp"
#include "platform/engine/scene.hpp"

namespace fk {

namespace {

using nlohmann::json;

// Deeper than any house needs; the loader, the transforms and the paths of
// names all walk the tree level by level, and a damaged file nested
// thousands deep would run the game out of stack.
constexpr int deepestNesting = 100;

// Serves one build: the queue and the error are not reset. The label is only viewed, so its text
// must stay alive as long as the builder.
class Builder {
public:
    Builder(Scene& scene, std::string_view label) : scene_(scene), label_(label) {}

    bool build(const json& root) {
        if (!root.is_object()) return fail("", "expected an object {\"objects\": [...]}, got " + describeJson(root));
        // An empty {} passes and gives a scene without objects.
        for (const auto& [key, value] : root.items()) {
            if (key != "objects") return fail("", "unknown key \"" + key + "\" (expected \"objects\")");
            if (!value.is_array()) return fail("", "\"objects\": expected an array, got " + describeJson(value));
            for (const auto& object : value)
                if (!makeObject(object, nullptr, 1)) return false;
        }
        LoadContext context{scene_};
        for (const auto& pending : pending_) {
            Component& component = *pending.component;
            // The JSON library keeps object keys sorted, so fields are assigned in alphabetical
            // order, not in the order of the text.
            for (const auto& [key, value] : pending.content->items()) {
                // Both were handled by makeComponent. A described field with either name could not
                // be set from content.
                if (key == "type" || key == "enabled") continue;
                const FieldInfo* field = component.type().field(key);
                if (!field) return fail(pending.path, component.type().name + " has no field \"" + key + "\"" + fieldList(component.type()));
                if (auto why = field->assign(component, value, context); !why.empty())
                    return fail(pending.path, component.type().name + " field \"" + key + "\": " + why);
            }
        }
        return true;
    }

    const std::string& error() const { return error_; }

private:
    struct PendingFields {
        // Shared ownership keeps the component alive until the second pass; `content` is borrowed
        // from the document.
        std::shared_ptr<Component> component;
        const json* content;
        std::string path;
    };

    // Returns false so that a caller can report and leave in one statement. With label "intro" and
    // path "Hall/Door" the text begins: intro: object "Hall/Door": and then what went wrong.
    bool fail(const std::string& objectPath, const std::string& what) {
        error_ = std::string(label_) + ": ";
        if (!objectPath.empty()) error_ += "object \"" + objectPath + "\": ";
        error_ += what;
        return false;
    }

    static std::string fieldList(const TypeInfo& type) {
        if (type.fields.empty()) return " (it has none)";
        std::string list;
        for (const auto& f : type.fields) list += (list.empty() ? "" : ", ") + f.name;
        return " (fields: " + list + ")";
    }

    // Creates the object before its subtree, so a parent comes before its children in the scene's
    // order and in the queue of fields. `depth` is 1 for a top-level object.
    bool makeObject(const json& content, GameObject* parent, int depth) {
        // The name isn't known yet, so an early error under Hall is reported at "Hall/?".
        const std::string where = parent ? parent->path() + "/?" : "?";
        if (!content.is_object()) return fail(where, "expected an object description, got " + describeJson(content));
        auto nameIt = content.find("name");
        // Checked ahead of the other keys because the object can't be created, nor later errors
        // located, without it.
        if (nameIt == content.end() || !nameIt->is_string() || nameIt->get_ref<const std::string&>().empty())
            return fail(where, "\"name\": expected a text that is not empty");
        GameObject& object = scene_.createObject(nameIt->get<std::string>(), parent);
        const std::string path = object.path();

        // Runs before components and children are made, so "active" is already applied when they
        // are added.
        for (const auto& [key, value] : content.items()) {
            if (key == "name" || key == "children" || key == "components") continue;
            std::string why;
            if (key == "tag") {
                if (!value.is_string()) why = "expected a text, got " + describeJson(value);
                else object.setTag(value.get_ref<const std::string&>());
            } else if (key == "active") {
                if (!value.is_boolean()) why = "expected true or false, got " + describeJson(value);
                else object.setActive(value.get<bool>());
            } else if (key == "position" || key == "rotation" || key == "scale") {
                Vec3 v;
                // `v` is used only if reading succeeded; a bad vector leaves the transform
                // untouched.
                why = readVec3(value, v);
                if (why.empty()) {
                    if (key == "position") object.setLocalPosition(v);
                    else if (key == "rotation") object.setLocalEulerAngles(v);
                    else object.setLocalScale(v);
                }
            } else {
                why = "unknown key (expected name, tag, active, position, rotation, scale, components, children)";
            }
            if (!why.empty()) return fail(path, "\"" + key + "\": " + why);
        }

        if (auto it = content.find("components"); it != content.end()) {
            if (!it->is_array()) return fail(path, "\"components\": expected an array, got " + describeJson(*it));
            for (const auto& component : *it)
                if (!makeComponent(component, object, path)) return false;
        }
        if (auto it = content.find("children"); it != content.end()) {
            if (!it->is_array()) return fail(path, "\"children\": expected an array, got " + describeJson(*it));
            // An object at depth 100 may still carry an empty "children" array; a single child
            // there would be at depth 101 and is refused. The check precedes the recursion, so the
            // stack never goes deeper than the limit.
            if (!it->empty() && depth >= deepestNesting)
                return fail(path, "\"children\": objects nested more than " + std::to_string(deepestNesting) +
                                      " deep");
            for (const auto& child : *it)
                if (!makeObject(child, &object, depth + 1)) return false;
        }
        return true;
    }

    bool makeComponent(const json& content, GameObject& object, const std::string& path) {
        if (!content.is_object()) return fail(path, "expected a component {\"type\": ...}, got " + describeJson(content));
        auto typeIt = content.find("type");
        if (typeIt == content.end() || !typeIt->is_string())
            return fail(path, "component \"type\": expected a component type name");
        // Refers to text inside the document, so no copy is made.
        const std::string& typeName = typeIt->get_ref<const std::string&>();
        const TypeInfo* type = ComponentRegistry::instance().find(typeName);
        if (!type) return fail(path, "unknown component type \"" + typeName + "\"");
        Component& component = object.addComponent(*type);
        // Applied at once rather than queued, since it needs no other object.
        if (auto it = content.find("enabled"); it != content.end()) {
            if (!it->is_boolean())
                return fail(path, typeName + " \"enabled\": expected true or false, got " + describeJson(*it));
            component.enabled = it->get<bool>();
        }
        // Every component is queued, even one without fields to set. The address of `content`
        // stays valid because the document is not changed during the build.
        pending_.push_back({component.shared_from_this(), &content, path});
        return true;
    }

    Scene& scene_;
    std::string_view label_;
    std::vector<PendingFields> pending_;
    std::string error_;
};

// Finds where a text stops being JSON (only run once parsing has failed).
struct ErrorFinder : nlohmann::json_sax<json> {
    // Stays as the message if the parser ends without reporting a position.
    std::string where = "not valid JSON";
    // This and the callbacks below accept everything, so the parser runs on until it meets the
    // error. json_sax declares them all pure virtual, so each needs a body.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        where = "not valid JSON at byte " + std::to_string(position);
        // Stops the parse at the first error.
        return false;
    }
};

}  // namespace

std::unique_ptr<Scene> buildScene(Engine& engine, std::string_view text, std::string_view label, std::string name,
                                  int buildIndex, std::string& error) {
    // With exceptions off, bad text gives a discarded value, which says that parsing failed but
    // not where.
    const json root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        ErrorFinder finder;
        // Reads the text a second time just to learn the position, a cost paid only on failure.
        json::sax_parse(text.begin(), text.end(), &finder);
        error = std::string(label) + ": " + finder.where;
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(engine, std::move(name), buildIndex);
    Builder builder(*scene, label);
    if (!builder.build(root)) {
        error = builder.error();
        // The scene is destroyed on this return, with whatever was created in it. `error` is
        // written only on failure, so callers should go by the null result.
        return nullptr;
    }
    return scene;
}

}  // namespace fk
