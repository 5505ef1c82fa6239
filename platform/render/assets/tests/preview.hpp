#pragma once
// A flat-shaded CPU picture of a mesh, for the previews and the silhouette tests.
#include "platform/render/assets/mesh.hpp"
#include "platform/render/assets/sprite.hpp"

namespace fk::render {

// Seen from the front (+z) turned by yaw, tilted by pitch, fitted to size x size;
// posed when pose is given.
Image renderMesh(const MeshData& mesh, Vec3 colour, int size, float yawDeg, float pitchDeg, const Pose* pose);
Vec3 previewColour(std::string_view mesh);

}  // namespace fk::render
