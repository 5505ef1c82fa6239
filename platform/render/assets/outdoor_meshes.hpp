#pragma once
// The models seen out of doors: the farmhouse and the school from outside,
// their fence and dead trees, the night sky, and the showroom's vehicles.
// Each is one mesh per material (the walls and their overlays), so a whole
// house is a handful of draws however many boards and panes it has.
#include "platform/render/assets/mesh_builder.hpp"

namespace fk::render::outdoor {

// The houses face -z (towards the road), their origin on the ground under
// the middle of their walls.
void farmhouse(MeshBuilder& b, MeshData& m);
void farmhouseRoof(MeshBuilder& b, MeshData& m);
void farmhouseTrim(MeshBuilder& b, MeshData& m);
void farmhouseGlass(MeshBuilder& b, MeshData& m);
void farmhouseBrick(MeshBuilder& b, MeshData& m);
void school(MeshBuilder& b, MeshData& m);
void schoolRoof(MeshBuilder& b, MeshData& m);
void schoolTrim(MeshBuilder& b, MeshData& m);
void schoolGlass(MeshBuilder& b, MeshData& m);

// A picket fence 40 m long along x with a gate standing open at x = +8,
// origin on the ground at its middle.
void picketFence(MeshBuilder& b, MeshData& m);
// A dead tree, origin at the foot of its trunk.
void deadTree(MeshBuilder& b, MeshData& m);
// The sky: a sphere seen from inside, drawn behind everything.
void nightSky(MeshBuilder& b, MeshData& m);

// The showroom's vehicles, front +z, origin on the ground under the middle
// of their wheelbase; their glass, lamps, tyres and bright metal are overlays.
void farmTruck(MeshBuilder& b, MeshData& m);
void buggy(MeshBuilder& b, MeshData& m);
void pickup(MeshBuilder& b, MeshData& m);
void sportsCar(MeshBuilder& b, MeshData& m);
// The overlays of each vehicle, by the part they draw.
enum class VehiclePart { Glass, Lamps, TailLamps, Tyres, Chrome };
void vehiclePart(MeshBuilder& b, int vehicle, VehiclePart part);

}  // namespace fk::render::outdoor
