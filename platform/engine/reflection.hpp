/*
 * Turns each component type's own description into a table of type-erased functions: one creates
 * an instance, one per field writes a JSON value into it, one per handler calls a method.
 * registerComponent fills a TypeInfo through a TypeBuilder and then moves it into the registry,
 * from where it is found by content name or by C++ type. A field's write goes through FieldCodec,
 * chosen at compile time by the member's type. Registration has to run before typeOf or
 * addComponent<T> asks for the type.
 */
#pragma once
// Component types describe their fields and button handlers once, next to
// their own code; the scene loader reads every component through these
// descriptions, so no component has a parser of its own.
//
//   void raycastscript::describe(TypeBuilder<raycastscript>& t) {
//       t.field("key1", &raycastscript::key1);
//       t.handler("openbox", &raycastscript::openbox);
//   }
//   FK_REGISTER_COMPONENT(raycastscript);
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"

namespace fk {

class Scene;

// What a field assignment may look up while a scene is being built.
struct LoadContext {
    Scene& scene;
    // The object named by a path of names ("Hall/Door"), or null.
    std::shared_ptr<GameObject> resolve(std::string_view path) const;
};

// assign casts the Component to the described type without a check, so pass it only a component
// whose own TypeInfo holds this entry.
struct FieldInfo {
    std::string name;
    // Empty on success, else what was expected and what was found.
    std::function<std::string(Component&, const nlohmann::json&, const LoadContext&)> assign;
};

struct HandlerInfo {
    std::string name;
    // When false, call still takes a number but drops it.
    bool takesInt = false;
    std::function<void(Component&, int32_t)> call;
};

struct TypeInfo {
    std::string name;
    std::size_t index = 0;  // place in the registry, set when registered
    // std::type_index has no default constructor, so void fills the place until registerComponent
    // sets the real type.
    std::type_index cppType = typeid(void);
    std::function<std::shared_ptr<Component>()> create;
    // Whether the type has a per-frame step of its own: the frame's walk passes over the others once they started.
    bool steps = true;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;

    const FieldInfo* field(std::string_view fieldName) const;
    const HandlerInfo* handler(std::string_view handlerName) const;
};

class ComponentRegistry {
public:
    // FK_REGISTER_COMPONENT reaches this from static initializers, so it has to work before main
    // starts.
    static ComponentRegistry& instance();
    void add(TypeInfo info);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    // Held by pointer so that a TypeInfo keeps its address when the vector grows; typeOf hands out
    // references to them.
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

template <class T>
const TypeInfo& typeOf() {
    const TypeInfo* info = ComponentRegistry::instance().find(std::type_index(typeid(T)));
    // The loader and the codecs report bad content as text; a type missing here is a mistake in
    // the program, so it throws.
    if (!info) throw std::logic_error("component type not registered");
    return *info;
}

std::string describeJson(const nlohmann::json& value);

// ---- field codecs ----------------------------------------------------------

template <class M, class = void>
struct FieldCodec;

// The primary template has no body: describing a field of a type without a codec fails to compile.
// Its second parameter lets a specialisation apply under a condition, as the one for component
// references does.
template <>
struct FieldCodec<bool> {
    static std::string read(const nlohmann::json& j, bool& out, const LoadContext&) {
        if (!j.is_boolean()) return "expected true or false, got " + describeJson(j);
        out = j.get<bool>();
        return {};
    }
};

template <>
struct FieldCodec<int32_t> {
    static std::string read(const nlohmann::json& j, int32_t& out, const LoadContext&) {
        // A number written with a fraction or exponent, such as 2.0, is stored as floating point
        // and refused here. The parser stores non-negative integers as unsigned and negative ones
        // as signed, so each is compared in its own type: 3000000000 is above 2147483647 and falls
        // through to the error, while -5 takes the signed branch.
        if (j.is_number_integer()) {
            if (j.is_number_unsigned()) {
                auto v = j.get<uint64_t>();
                if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
                    out = static_cast<int32_t>(v);
                    return {};
                }
            } else {
                auto v = j.get<int64_t>();
                if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                    out = static_cast<int32_t>(v);
                    return {};
                }
            }
        }
        return "expected a whole number from -2147483648 to 2147483647, got " + describeJson(j);
    }
};

template <>
struct FieldCodec<float> {
    static std::string read(const nlohmann::json& j, float& out, const LoadContext&) {
        // Whole numbers pass too. The conversion rounds to float precision: 16777217 becomes
        // 16777216.
        if (!j.is_number()) return "expected a number, got " + describeJson(j);
        out = j.get<float>();
        return {};
    }
};

template <>
struct FieldCodec<std::string> {
    static std::string read(const nlohmann::json& j, std::string& out, const LoadContext&) {
        if (!j.is_string()) return "expected a text, got " + describeJson(j);
        out = j.get<std::string>();
        return {};
    }
};

std::string readVec3(const nlohmann::json& j, Vec3& out);

template <>
struct FieldCodec<Vec3> {
    static std::string read(const nlohmann::json& j, Vec3& out, const LoadContext&) { return readVec3(j, out); }
};

template <>
struct FieldCodec<Color> {
    static std::string read(const nlohmann::json& j, Color& out, const LoadContext&);
};

template <>
struct FieldCodec<Sprite> {
    static std::string read(const nlohmann::json& j, Sprite& out, const LoadContext&);
};

// Success may leave `out` null, which the reference codecs below turn into an empty reference.
std::string readObjectRef(const nlohmann::json& j, std::shared_ptr<GameObject>& out, const LoadContext& ctx);

template <>
struct FieldCodec<Ref<GameObject>> {
    static std::string read(const nlohmann::json& j, Ref<GameObject>& out, const LoadContext& ctx) {
        std::shared_ptr<GameObject> object;
        if (auto error = readObjectRef(j, object, ctx); !error.empty()) return error;
        out = object ? Ref<GameObject>(object) : Ref<GameObject>();
        return {};
    }
};

// A component reference names the object that carries it; the field's type
// says which component.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string read(const nlohmann::json& j, Ref<T>& out, const LoadContext& ctx) {
        std::shared_ptr<GameObject> object;
        if (auto error = readObjectRef(j, object, ctx); !error.empty()) return error;
        if (!object) {
            out = {};
            return {};
        }
        out = object->template getRef<T>();
        // The component must already be on the object when the field is read, which is why a
        // loader has to create components before assigning fields.
        if (!out.weak().lock()) return "expected object \"" + object->path() + "\" to carry a " + typeOf<T>().name;
        return {};
    }
};

template <class M>
struct FieldCodec<std::vector<M>> {
    static std::string read(const nlohmann::json& j, std::vector<M>& out, const LoadContext& ctx) {
        if (!j.is_array()) return "expected an array, got " + describeJson(j);
        // Elements are read into a separate vector, so a bad one leaves `out` as it was. Errors
        // gain the position, and nested arrays stack it: "element 1: element 0: expected a number,
        // got ...".
        std::vector<M> values(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (auto error = FieldCodec<M>::read(j[i], values[i], ctx); !error.empty())
                return "element " + std::to_string(i) + ": " + error;
        }
        out = std::move(values);
        return {};
    }
};

std::string readEnum(const nlohmann::json& j, int& out, const std::vector<std::string>& names);

// ---- describing a type -----------------------------------------------------

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // `Owner` is T or a base of it (a field declared by a base class).
    template <class M, class Owner>
        requires std::is_base_of_v<Owner, T>
    TypeBuilder& field(std::string name, M Owner::*member) {
        // The lambda keeps only the member pointer, so one entry serves every instance of T. The
        // cast goes to T rather than Owner because the component is known to be a T; a base's
        // member pointer applies to it as well.
        info_.fields.push_back({std::move(name), [member](Component& c, const nlohmann::json& j, const LoadContext& ctx) {
                                    return FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx);
                                }});
        return *this;
    }

    // An enumeration, given in content by its value or by one of `names`
    // (names[i] is value i).
    template <class E>
    TypeBuilder& enumField(std::string name, E T::*member, std::vector<std::string> names) {
        // The names are copied into the lambda because it lives on in the registry after this
        // call. The member is written only once readEnum has accepted the value.
        info_.fields.push_back(
            {std::move(name), [member, names](Component& c, const nlohmann::json& j, const LoadContext&) {
                 int value = 0;
                 if (auto error = readEnum(j, value, names); !error.empty()) return error;
                 static_cast<T&>(c).*member = static_cast<E>(value);
                 return std::string{};
             }});
        return *this;
    }

    // The method's signature picks the overload, and with it takesInt.
    TypeBuilder& handler(std::string name, void (T::*method)()) {
        info_.handlers.push_back({std::move(name), false, [method](Component& c, int32_t) { (static_cast<T&>(c).*method)(); }});
        return *this;
    }
    TypeBuilder& handler(std::string name, void (T::*method)(int32_t)) {
        info_.handlers.push_back({std::move(name), true, [method](Component& c, int32_t a) { (static_cast<T&>(c).*method)(a); }});
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
bool registerComponent(const char* name) {
    TypeInfo info;
    info.name = name;
    info.cppType = std::type_index(typeid(T));
    info.create = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
    // Naming an inherited member gives a pointer typed by the class that declares it. If neither T
    // nor a class between it and Component declares update, the type is Component's and steps is
    // false.
    info.steps = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    TypeBuilder<T> builder(info);
    // describe is optional, but one that can't be called with a TypeBuilder<T> is passed over
    // without an error, leaving the type with no fields or handlers. The builder writes into
    // `info`, so this must come before the move below.
    if constexpr (requires { T::describe(builder); }) T::describe(builder);
    ComponentRegistry::instance().add(std::move(info));
    // The value only gives the macro's static variable something to be initialised with.
    return true;
}

template <class T>
T& GameObject::addComponent() {
    // The cast holds because the TypeInfo found for T creates a T.
    return static_cast<T&>(addComponent(typeOf<T>()));
}

}  // namespace fk

// Type becomes part of a variable name, so it must be a plain name without "::"; the same text is
// the name content uses. Put it in one source file per type, since every file that expands it
// registers the type again.
#define FK_REGISTER_COMPONENT(Type) \
    [[maybe_unused]] static const bool fk_registered_##Type = ::fk::registerComponent<Type>(#Type)
