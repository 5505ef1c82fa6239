/*
 * Looks up component types, fields and handlers by name, and reads JSON values into typed fields.
 * The readers share one contract: an empty string means success, any other string is a message for
 * the content's author, and `out` is written only on success. Object references are resolved
 * through the scene's path matching, so they depend on what the scene holds at the time of the
 * read. Wrong values are quoted through describeJson(), which keeps the quoted text short.
 */
#include "platform/engine/reflection.hpp"

#include <stdexcept>

#include "platform/engine/scene.hpp"

namespace fk {

std::shared_ptr<GameObject> LoadContext::resolve(std::string_view path) const {
    auto matches = scene.matchPath(path);
    // Several matches give null just as none does; readObjectRef() is the one that tells the two
    // apart.
    return matches.size() == 1 ? matches.front()->shared_from_this() : nullptr;
}

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const HandlerInfo* TypeInfo::handler(std::string_view handlerName) const {
    for (const auto& h : handlers)
        if (h.name == handlerName) return &h;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::instance() {
    // Built on first use, so a type can be registered even during static initialization.
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::add(TypeInfo info) {
    if (find(info.name)) throw std::logic_error("component type registered twice: " + info.name);
    // The index is the type's position in types_. Components copy it, and componentCast() keeps
    // its remembered answers by it, so it must stay unique and unchanged.
    info.index = types_.size();
    // Each entry has its own allocation, so the TypeInfo pointers held by components stay valid
    // when the vector grows.
    types_.push_back(std::make_unique<TypeInfo>(std::move(info)));
}

const TypeInfo* ComponentRegistry::find(std::string_view name) const {
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* ComponentRegistry::find(std::type_index type) const {
    for (const auto& t : types_)
        if (t->cppType == type) return t.get();
    return nullptr;
}

namespace {

// Writes `value` the way dump() does, but stops soon after `out` passes
// `limit` characters: a value nested a hundred thousand deep, or megabytes
// long, costs no more than a short one (dump() itself recurses once per
// level and runs out of stack).
// A text cut short may end inside a character: dumped as a replacement
// character rather than throwing.
std::string dumpLeaf(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void writeShort(const nlohmann::json& value, std::string& out, std::size_t limit) {
    if (value.is_array() || value.is_object()) {
        const bool array = value.is_array();
        out += array ? '[' : '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Checked before each element. Every level adds at least its opening bracket, so with
            // a limit of 40 an array nested in arrays is followed only 41 levels down. The closing
            // bracket may be missing then.
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            if (!array) {
                out += dumpLeaf(it.key());
                out += ':';
            }
            writeShort(*it, out, limit);
        }
        out += array ? ']' : '}';
    } else if (value.is_string() && value.get_ref<const std::string&>().size() > limit) {
        // Cut before dumping, so the cost depends on the limit and not on the length of the text.
        out += dumpLeaf(value.get_ref<const std::string&>().substr(0, limit));
    } else {
        out += dumpLeaf(value);
    }
}

}  // namespace

std::string describeJson(const nlohmann::json& value) {
    constexpr std::size_t shortest = 40;
    std::string shown;
    writeShort(value, shown, shortest);
    // 40 bytes are shown whole; 41 become the first 37 and three dots, 40 again.
    if (shown.size() > shortest) shown = shown.substr(0, shortest - 3) + "...";
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return shown;
        case nlohmann::json::value_t::string: return "the text " + shown;
        case nlohmann::json::value_t::array: return "an array " + shown;
        case nlohmann::json::value_t::object: return "an object " + shown;
        default: return "the number " + shown;
    }
}

std::string readVec3(const nlohmann::json& j, Vec3& out) {
    if (j.is_array() && (j.size() == 2 || j.size() == 3)) {
        bool numbers = true;
        // Every element is checked before any is converted, because get<float>() throws on a value
        // that is not a number. [1, 2] reads as (1, 2, 0).
        for (const auto& e : j) numbers = numbers && e.is_number();
        if (numbers) {
            out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
            return {};
        }
    }
    return "expected [x, y, z] (or [x, y]) of numbers, got " + describeJson(j);
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string FieldCodec<Color>::read(const nlohmann::json& j, Color& out, const LoadContext&) {
    const std::string expected = "expected [r, g, b] or [r, g, b, a] from 0 to 1, or \"#rrggbb\" or \"#rrggbbaa\", got ";
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha stays 1 when only three channels are given.
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return expected + describeJson(j);
            c[i] = j[i].get<float>();
        }
        out = {c[0], c[1], c[2], c[3]};
        return {};
    }
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {1, 1, 1, 1};
            // One step per pair of digits: 7 characters give i = 0 to 2, and 9 give 0 to 3.
            // "#ff8000" reads as 1, 128 / 255 (about 0.5) and 0.
            for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
                int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
                if (hi < 0 || lo < 0) return expected + describeJson(j);
                c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            out = {c[0], c[1], c[2], c[3]};
            return {};
        }
    }
    return expected + describeJson(j);
}

std::string FieldCodec<Sprite>::read(const nlohmann::json& j, Sprite& out, const LoadContext&) {
    if (j.is_null()) {
        // Null is a valid value that clears the sprite, not an error.
        out = {};
        return {};
    }
    if (j.is_string()) {
        out = {j.get<std::string>(), 1, 1};
        return {};
    }
    if (j.is_object()) {
        Sprite sprite;
        for (const auto& [key, value] : j.items()) {
            // An unknown key, or a known one with the wrong kind of value, fails the whole read,
            // so a misspelt "widht" is reported and not ignored.
            if (key == "name" && value.is_string()) sprite.name = value.get<std::string>();
            else if (key == "width" && value.is_number()) sprite.width = value.get<float>();
            else if (key == "height" && value.is_number()) sprite.height = value.get<float>();
            else return "expected a sprite {\"name\": text, \"width\": number, \"height\": number}, got " + describeJson(j);
        }
        // An object with no name, or an empty one, falls through to the error below.
        if (!sprite.name.empty()) {
            out = std::move(sprite);
            return {};
        }
    }
    return "expected a sprite name or {\"name\": text, \"width\": number, \"height\": number}, got " + describeJson(j);
}

std::string readObjectRef(const nlohmann::json& j, std::shared_ptr<GameObject>& out, const LoadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    if (!j.is_string()) return "expected an object name, a path of names or null, got " + describeJson(j);
    const std::string& path = j.get_ref<const std::string&>();
    auto matches = ctx.scene.matchPath(path);
    if (matches.empty()) return "expected an object \"" + path + "\" in the scene, found none";
    // A shared name is refused instead of taking the first match, and the message offers that
    // match's full path as a way to tell them apart.
    if (matches.size() > 1)
        return "expected one object \"" + path + "\", found " + std::to_string(matches.size()) +
               "; name it by a path such as \"" + matches.front()->path() + "\"";
    out = matches.front()->shared_from_this();
    return {};
}

std::string readEnum(const nlohmann::json& j, int& out, const std::vector<std::string>& names) {
    std::string choices;
    for (const auto& n : names) choices += (choices.empty() ? "" : ", ") + ("\"" + n + "\"");
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        // The range is tested on 64 bits before narrowing; cast first, 4294967296 would turn into
        // 0 and pass as the first name.
        if (v >= 0 && v < static_cast<int64_t>(names.size())) {
            out = static_cast<int>(v);
            return {};
        }
    } else if (j.is_string()) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Names must match exactly, including case.
            if (names[i] == j.get_ref<const std::string&>()) {
                out = static_cast<int>(i);
                return {};
            }
        }
    }
    return "expected one of " + choices + " (or 0 to " + std::to_string(names.size() - 1) + "), got " + describeJson(j);
}

}  // namespace fk
