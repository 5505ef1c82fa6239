#pragma once
// Meshes the game builds itself from primitives and small procedural models,
// by the names scene content gives a MeshRenderer's "mesh" field.
//
// Space: the engine's left-handed, y-up world (x right, z forward), metres.
// Triangles wind clockwise seen from outside (left-handed: the cross product
// (b - a) x (c - a) points along the outward normal). Primitives ("cube",
// "cylinder", "sphere", "plane", "quad", "room walls") are unit-sized and
// centred, to be scaled by their object; every other model is built at its
// real size, with its origin where the scene's houses put it (furniture,
// people and the monster stand on y = 0; small things are centred).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/math.hpp"

namespace fk::render {

struct Vec2 {
    float x = 0, y = 0;
};

struct Vertex {
    Vec3 position;
    Vec3 normal;  // unit length
    Vec2 uv;      // in metres along the surface for models (so patterns keep their scale), 0..1 on primitives
};

// A piece of a model that moves on its own while an animator state plays: the
// triangles indices[firstIndex, firstIndex + indexCount) turn about `axis`
// through `pivot` (mesh space). Parts never overlap; triangles outside every
// part move with the whole mesh only.
struct MeshPart {
    enum class Kind { Hinge, Limb, Slide };  // a lid or door, an arm or leg, a drawer
    std::string name;                        // "lid", "left arm", "right leg", "thumb", "jaw"...
    Kind kind = Kind::Limb;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    Vec3 pivot{};
    Vec3 axis{1, 0, 0};  // unit; for Slide, the direction of travel
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles, three per face
    Vec3 boundsMin{}, boundsMax{};
    std::vector<MeshPart> parts;
    // Stretch the mesh so its bounds fill its object's BoxCollider (times the
    // object's scale): the houses size walls, floors and doors by their
    // colliders alone. Set on the unit primitives and the door.
    bool fitToCollider = false;
    // The uv of a unit primitive say where on a face a point lies, not how
    // many metres in: patterns on a scaled primitive take their coordinates
    // from the scaled object-space position instead (boxProjectedUv in
    // materialPatternGlsl()), so a 10 m wall shows 10 m of plaster.
    bool uvFromScale = false;
    // Models drawn with this one, in the same place and pose, each in a
    // material of its own (mesh name, material name): a monster's eyes and
    // its rags. An overlay's parts are named and listed as this model's, so
    // they move with its pose.
    std::vector<std::pair<std::string, std::string>> overlays;
};

// The model of a name, or nothing for a name no model answers to.
std::optional<MeshData> buildMesh(std::string_view name);

// An axis-aligned box.
struct Box3 {
    Vec3 min, max;
};
// "room walls" cut to the walls that stand behind the paper: `solid` are
// boxes in the space of the unit box the paper lines. Each of the four walls
// keeps its paper only where a box stands behind it (the outside of the face),
// so a doorway between two wall boxes stays open; a wall with no box behind
// it at all keeps its paper whole. The paper stands `inset` (along each axis,
// in the same space) inside the box's faces, off the walls it lines, so the
// two never fight over the same depth.
MeshData roomWallsOver(const std::vector<Box3>& solid, Vec3 inset = {});
bool meshKnown(std::string_view name);
const std::vector<std::string>& knownMeshNames();

// How a mesh's parts stand at a moment of an animator state: the renderer
// draws part i with  object * root * part[i]  where each pose turns by
// `angle` degrees about the part's axis through its pivot, then moves by
// `offset` (mesh space), a part with a `yaw` turning that much about the
// vertical through its pivot after its own turn. The root's axis and pivot are given here since the
// whole mesh has no part of its own.
constexpr int kMaxMeshParts = 8;
struct PartPose {
    float angle = 0;
    Vec3 offset{};
    float yaw = 0;  // degrees about the vertical through the pivot, after the turn: a head turned aside
};
struct Pose {
    Vec3 rootPivot{};
    Vec3 rootAxis{1, 0, 0};
    PartPose root;
    std::array<PartPose, kMaxMeshParts> parts{};
};
// States are the content's animator state names ("Walk", "Roar", "Attack",
// "Look Around", "open", "switch", "crying", "lunge", "strike", "turn",
// "daraz", "almarianim"; "Run" for a monster moving faster than it walks);
// `seconds` is the time since the state began. The state is that of the
// animator on the mesh's object or, failing one, on its nearest ancestor: a
// dresser's animator slides the drawer object inside it, a wardrobe's swings
// its doors. An unknown state, or a mesh without parts, gives the rest pose.
// Allocates nothing.
Pose poseAt(std::string_view mesh, const MeshData& data, std::string_view state, float seconds);

}  // namespace fk::render
