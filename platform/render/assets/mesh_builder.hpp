#pragma once
// Building blocks of the procedural models: boxes, tubes, lathes, swept
// tubes and ellipsoids, placed by a small rotation matrix. Every triangle is
// wound to agree with its vertices' normals, so models cannot come out
// inside out however their pieces are placed.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/render/assets/mesh.hpp"

namespace fk::render {

struct Mat3 {
    Vec3 row[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 operator*(Vec3 v) const { return {dot(row[0], v), dot(row[1], v), dot(row[2], v)}; }
    Mat3 operator*(const Mat3& o) const;
    static Mat3 axisAngle(Vec3 axis, float degrees);
    static Mat3 rotX(float degrees) { return axisAngle({1, 0, 0}, degrees); }
    static Mat3 rotY(float degrees) { return axisAngle({0, 1, 0}, degrees); }
    static Mat3 rotZ(float degrees) { return axisAngle({0, 0, 1}, degrees); }
};

class MeshBuilder {
public:
    explicit MeshBuilder(MeshData& mesh) : m_(mesh) {}

    uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv);
    // A triangle, wound to agree with its vertices' normals.
    void triangle(uint32_t a, uint32_t b, uint32_t c);
    // A flat four-sided face with corners in order around it.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, float uvScale = 1);

    // A box of `size` centred at `centre`, turned by `rot`; unitUv gives each
    // face 0..1 rather than metres. Faces listed in `skip` (0..5: -x +x -y +y
    // -z +z) are left out; inward turns the faces to look inside.
    void box(Vec3 centre, Vec3 size, const Mat3& rot = {}, bool unitUv = false, unsigned skipMask = 0, bool inward = false);
    // A box with its edges cut at 45 degrees by `bevel` (a softer silhouette).
    void bevelBox(Vec3 centre, Vec3 size, float bevel, const Mat3& rot = {});
    // A frustum from a (radius ra) to b (radius rb), smooth sides, flat caps.
    void tube(Vec3 a, Vec3 b, float ra, float rb, int segments, bool capA = true, bool capB = true);
    // A surface of revolution about the axis from `base` along `axis`: the
    // profile's points are (radius, height along the axis), bottom to top;
    // a zero radius closes the end.
    void lathe(Vec3 base, Vec3 axis, std::initializer_list<Vec2> profile, int segments);
    // A round tube of `radius` along a path of points (closed: a ring).
    void sweep(const std::vector<Vec3>& path, float radius, int segments, bool closed = false, bool caps = true);
    // An ellipsoid with radii r about `centre`, turned by rot.
    void ellipsoid(Vec3 centre, Vec3 r, int segments, int rings, const Mat3& rot = {});

    // Moves the vertices added since `firstVertex`: p -> rot * (p - pivot) + pivot + offset.
    void transformSince(uint32_t firstVertex, const Mat3& rot, Vec3 pivot = {}, Vec3 offset = {});
    uint32_t vertexCount() const { return static_cast<uint32_t>(m_.vertices.size()); }

    // Triangles added between begin and end form a part that moves on its own.
    void beginPart(std::string name, MeshPart::Kind kind, Vec3 pivot, Vec3 axis);
    void endPart();

    // Sets the bounds; call once at the end.
    void finish();

private:
    MeshData& m_;
    MeshPart open_;
    bool partOpen_ = false;
};

// A frame of two unit vectors across a direction.
void basisAcross(Vec3 dir, Vec3& u, Vec3& v);

}  // namespace fk::render
