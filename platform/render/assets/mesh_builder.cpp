/*
 * Appends vertices and indexed triangles to a MeshData that the caller owns and must keep alive.
 * The shapes work out positions, normals and uv, then pass them through vertex() and triangle();
 * the latter takes its winding from the normals, so correct normals are what keeps a surface
 * facing the right way. Round shapes store their first column twice, at 0 and 360 degrees, so the
 * uv can run on to the full circumference at the seam. Parts are recorded as ranges of the index
 * list, and finish() must come after the last added or moved vertex because it measures the final
 * positions.
 */
#include "platform/render/assets/mesh_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fk::render {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// Row by column, so (A * B) * v equals A * (B * v): the right-hand rotation acts first.
Mat3 Mat3::operator*(const Mat3& o) const {
    Mat3 out;
    for (int i = 0; i < 3; ++i) {
        const Vec3 r = row[i];
        out.row[i] = {r.x * o.row[0].x + r.y * o.row[1].x + r.z * o.row[2].x,
                      r.x * o.row[0].y + r.y * o.row[1].y + r.z * o.row[2].y,
                      r.x * o.row[0].z + r.y * o.row[1].z + r.z * o.row[2].z};
    }
    return out;
}

// Rodrigues' formula written out by rows. The axis may have any length but zero; a turn of 90
// degrees about +y takes +z to +x.
Mat3 Mat3::axisAngle(Vec3 axis, float degrees) {
    const Vec3 a = normalized(axis);
    const float t = degrees * kPi / 180, c = std::cos(t), s = std::sin(t), k = 1 - c;
    Mat3 m;
    m.row[0] = {c + a.x * a.x * k, a.x * a.y * k - a.z * s, a.x * a.z * k + a.y * s};
    m.row[1] = {a.y * a.x * k + a.z * s, c + a.y * a.y * k, a.y * a.z * k - a.x * s};
    m.row[2] = {a.z * a.x * k - a.y * s, a.z * a.y * k + a.x * s, c + a.z * a.z * k};
    return m;
}

void basisAcross(Vec3 dir, Vec3& u, Vec3& v) {
    const Vec3 d = normalized(dir);
    // The cross product shrinks to nothing when both vectors are nearly parallel, so directions
    // within about 26 degrees of vertical use x as the helper instead of y.
    const Vec3 helper = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    u = normalized(cross(helper, d));
    v = cross(d, u);
}

// Normalises the normal here, so shapes may pass one of any non-zero length. The returned index
// stays valid, since vertices are only appended.
uint32_t MeshBuilder::vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m_.vertices.push_back({p, normalized(n), uv});
    return static_cast<uint32_t>(m_.vertices.size() - 1);
}

void MeshBuilder::triangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vertex &va = m_.vertices[a], &vb = m_.vertices[b], &vc = m_.vertices[c];
    const Vec3 face = cross(vb.position - va.position, vc.position - va.position);
    // Where a lathe profile reaches radius zero, two corners share one spot and the cross product
    // is zero, leaving no direction to wind by. The number of indices a shape adds therefore
    // depends on its form, not just its segment count.
    if (dot(face, face) < 1e-20f) return;  // a sliver at a closed end: nothing to draw
    // The sum of the three normals stands for the side that should be seen. If the face points
    // against it, swapping two corners reverses the winding; the caller's order of corners does
    // not matter.
    if (dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
    m_.indices.insert(m_.indices.end(), {a, b, c});
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, float uvScale) {
    // uv in metres along the face's two edges from a.
    const Vec3 eu = normalized(b - a);
    // Lies in the face at right angles to the first edge. With the normal along +z and a to b
    // along +x it is +y, so a corner above a gets a positive second uv.
    const Vec3 ev = normalized(cross(normal, eu));
    auto uvOf = [&](Vec3 p) { return Vec2{dot(p - a, eu) * uvScale, dot(p - a, ev) * uvScale}; };
    const uint32_t i0 = vertex(a, normal, uvOf(a)), i1 = vertex(b, normal, uvOf(b)), i2 = vertex(c, normal, uvOf(c)),
                   i3 = vertex(d, normal, uvOf(d));
    // Split along the diagonal from a to c, so the four corners must form a convex outline.
    triangle(i0, i1, i2);
    triangle(i0, i2, i3);
}

void MeshBuilder::box(Vec3 centre, Vec3 size, const Mat3& rot, bool unitUv, unsigned skipMask, bool inward) {
    const Vec3 h = size * 0.5f;
    for (int face = 0; face < 6; ++face) {
        // Bit n leaves out face n: a mask of 12 (bits 2 and 3) drops the -y and +y faces and
        // leaves an open sleeve.
        if (skipMask & (1u << face)) continue;
        const int axis = face / 2;
        const float sign = face % 2 ? 1.f : -1.f;
        Vec3 n{};
        n[axis] = sign;
        // The other two axes in cyclic order. For a y face these are z then x, so the first uv
        // coordinate runs along z.
        const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
        Vec3 corner[4];
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            Vec3 p{};
            p[axis] = sign * h[axis];
            p[ua] = su[k] * h[ua];
            p[va] = sv[k] * h[va];
            corner[k] = p;
        }
        // Facing inward changes only the normal; the corners stay put and triangle() reverses the
        // winding to match. Each face has four vertices of its own, which keeps the edges hard in
        // shading.
        const Vec3 normal = rot * (inward ? -n : n);
        uint32_t idx[4];
        for (int k = 0; k < 4; ++k) {
            // Unit uv run 0..1 across the face; metre uv follow the face's own size.
            const Vec2 uv = unitUv ? Vec2{(su[k] + 1) * 0.5f, (sv[k] + 1) * 0.5f}
                                   : Vec2{(su[k] + 1) * h[ua], (sv[k] + 1) * h[va]};
            idx[k] = vertex(centre + rot * corner[k], normal, uv);
        }
        triangle(idx[0], idx[1], idx[2]);
        triangle(idx[0], idx[2], idx[3]);
    }
}

void MeshBuilder::bevelBox(Vec3 centre, Vec3 size, float bevel, const Mat3& rot) {
    // The box shrunk by the bevel on each axis in turn: three overlapping
    // slabs read as a box with chamfered edges at a fraction of a real bevel's cost.
    const float b2 = 2 * bevel;
    // Each slab keeps the full size on one axis, so the bounds equal those of the plain box. A
    // unit cube with bevel 0.1 becomes slabs of 1 x 0.8 x 0.8 turned three ways; the bevel must
    // stay below half the shortest side or a size turns negative.
    box(centre, {size.x, size.y - b2, size.z - b2}, rot);
    box(centre, {size.x - b2, size.y, size.z - b2}, rot);
    box(centre, {size.x - b2, size.y - b2, size.z}, rot);
}

void MeshBuilder::tube(Vec3 a, Vec3 b, float ra, float rb, int segments, bool capA, bool capB) {
    Vec3 u, v;
    const Vec3 axis = b - a;
    const float len = length(axis);
    // Leaves before the division by the length; two ends at the same place give no axis and add
    // nothing.
    if (len < 1e-6f) return;
    const Vec3 d = axis / len;
    basisAcross(d, u, v);
    // The side's normal leans against the taper.
    const float slope = (ra - rb) / len;
    const uint32_t first = vertexCount();
    for (int i = 0; i <= segments; ++i) {
        const float t = 2 * kPi * i / segments;
        const Vec3 radial = u * std::cos(t) + v * std::sin(t);
        // For radii 0.2 and 0.1 over a length of 1 the slope is 0.1, so the normal tilts towards
        // the narrow end b. Equal radii give a purely radial normal.
        const Vec3 n = normalized(radial + d * slope);
        // Both ends use the larger radius, so the pattern keeps straight columns and is squeezed
        // at the narrow end.
        const float circ = 2 * kPi * std::max(ra, rb) * i / segments;
        vertex(a + radial * ra, n, {circ, 0});
        vertex(b + radial * rb, n, {circ, len});
    }
    for (int i = 0; i < segments; ++i) {
        // Vertices were added in pairs, end a then end b, so s and s + 1 form one column and s + 2
        // and s + 3 the next.
        const uint32_t s = first + 2 * i;
        triangle(s, s + 2, s + 1);
        triangle(s + 1, s + 2, s + 3);
    }
    // The caps repeat the rim with vertices of their own because their normals point along the
    // axis, while the side's point outwards. A radius of zero, the tip of a cone, needs no cap.
    auto cap = [&](Vec3 c, float r, Vec3 n) {
        if (r <= 1e-6f) return;
        const uint32_t centreIndex = vertex(c, n, {0, 0});
        const uint32_t ring = vertexCount();
        for (int i = 0; i <= segments; ++i) {
            const float t = 2 * kPi * i / segments;
            const Vec3 radial = u * std::cos(t) + v * std::sin(t);
            vertex(c + radial * r, n, {std::cos(t) * r, std::sin(t) * r});
        }
        for (int i = 0; i < segments; ++i) triangle(centreIndex, ring + i, ring + i + 1);
    };
    if (capA) cap(a, ra, -d);
    if (capB) cap(b, rb, d);
}

void MeshBuilder::lathe(Vec3 base, Vec3 axis, std::initializer_list<Vec2> profile, int segments) {
    const std::vector<Vec2> pts(profile);
    if (pts.size() < 2) return;
    Vec3 u, v;
    const Vec3 d = normalized(axis);
    basisAcross(d, u, v);
    // Profile normals from the neighbouring points (smooth along the profile).
    std::vector<Vec2> pn(pts.size());
    std::vector<float> along(pts.size(), 0);
    for (std::size_t k = 0; k < pts.size(); ++k) {
        // At either end of the profile the missing neighbour is replaced by the point itself,
        // which gives a one-sided difference.
        const Vec2 p0 = pts[k == 0 ? 0 : k - 1], p1 = pts[k + 1 < pts.size() ? k + 1 : k];
        const float tx = p1.x - p0.x, ty = p1.y - p0.y;
        // The outward normal of a profile going up is (dy, -dx) in (radius, height).
        Vec2 n{ty, -tx};
        const float l = std::sqrt(n.x * n.x + n.y * n.y);
        // Points that coincide have no direction, so the normal falls back to straight outwards. A
        // straight wall from (0.1, 0) to (0.1, 1) has the tangent (0, 1) and gets the normal (1,
        // 0).
        pn[k] = l > 1e-9f ? Vec2{n.x / l, n.y / l} : Vec2{1, 0};
        if (k > 0) {
            const float dx = pts[k].x - pts[k - 1].x, dy = pts[k].y - pts[k - 1].y;
            // The distance along the profile, not the height, becomes the second uv coordinate, so
            // a pattern is not stretched across flat or slanting stretches.
            along[k] = along[k - 1] + std::sqrt(dx * dx + dy * dy);
        }
    }
    float maxR = 0;
    for (const Vec2& p : pts) maxR = std::max(maxR, p.x);
    const uint32_t first = vertexCount();
    const uint32_t perRing = static_cast<uint32_t>(pts.size());
    for (int i = 0; i <= segments; ++i) {
        const float t = 2 * kPi * i / segments;
        const Vec3 radial = u * std::cos(t) + v * std::sin(t);
        for (std::size_t k = 0; k < pts.size(); ++k)
            vertex(base + radial * pts[k].x + d * pts[k].y, radial * pn[k].x + d * pn[k].y,
                   {2 * kPi * maxR * i / segments, along[k]});
    }
    for (int i = 0; i < segments; ++i)
        for (uint32_t k = 0; k + 1 < perRing; ++k) {
            // The vertices are stored one whole profile per angle: a + 1 is the next profile point
            // at the same angle, and b is the same point at the next angle.
            const uint32_t a = first + i * perRing + k, b = a + perRing;
            triangle(a, b, a + 1);
            triangle(a + 1, b, b + 1);
        }
}

void MeshBuilder::sweep(const std::vector<Vec3>& path, float radius, int segments, bool closed, bool caps) {
    const std::size_t n = path.size();
    if (n < 2) return;
    // Frames carried along the path (parallel transport) so the tube does not twist.
    std::vector<Vec3> tangent(n), us(n), vs(n);
    for (std::size_t k = 0; k < n; ++k) {
        Vec3 t;
        // A ring takes its neighbours round the join. Adding n before subtracting 1 keeps the
        // unsigned index from wrapping at k = 0.
        if (closed) t = path[(k + 1) % n] - path[(k + n - 1) % n];
        else t = path[std::min(k + 1, n - 1)] - path[k == 0 ? 0 : k - 1];
        tangent[k] = normalized(t);
    }
    basisAcross(tangent[0], us[0], vs[0]);
    for (std::size_t k = 1; k < n; ++k) {
        // Takes the previous frame's u and removes the part that lies along the new tangent, which
        // turns the frame no more than the bend requires. A path that turns a full right angle
        // towards u between two points would leave nothing to normalise.
        Vec3 u = us[k - 1] - tangent[k] * dot(us[k - 1], tangent[k]);
        us[k] = normalized(u);
        vs[k] = cross(tangent[k], us[k]);
    }
    const uint32_t first = vertexCount();
    const uint32_t ring = static_cast<uint32_t>(segments + 1);
    float along = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0) along += distance(path[k], path[k - 1]);
        for (int i = 0; i <= segments; ++i) {
            const float t = 2 * kPi * i / segments;
            const Vec3 radial = us[k] * std::cos(t) + vs[k] * std::sin(t);
            vertex(path[k] + radial * radius, radial, {2 * kPi * radius * i / segments, along});
        }
    }
    // A closed path has one more span than an open one, joining the last ring to the first through
    // the modulo below. With 8 points that is 8 spans against 7.
    const std::size_t spans = closed ? n : n - 1;
    for (std::size_t k = 0; k < spans; ++k) {
        const uint32_t r0 = first + static_cast<uint32_t>(k) * ring;
        const uint32_t r1 = first + static_cast<uint32_t>((k + 1) % n) * ring;
        for (int i = 0; i < segments; ++i) {
            triangle(r0 + i, r1 + i, r0 + i + 1);
            triangle(r0 + i + 1, r1 + i, r1 + i + 1);
        }
    }
    // A closed ring has no ends to cover, so `caps` matters only for open paths.
    if (closed || !caps) return;
    for (int end = 0; end < 2; ++end) {
        const std::size_t k = end ? n - 1 : 0;
        const Vec3 nrm = end ? tangent[k] : -tangent[k];
        const uint32_t c = vertex(path[k], nrm, {0, 0});
        const uint32_t startRing = vertexCount();
        for (int i = 0; i <= segments; ++i) {
            const float t = 2 * kPi * i / segments;
            vertex(path[k] + (us[k] * std::cos(t) + vs[k] * std::sin(t)) * radius, nrm, {std::cos(t) * radius, std::sin(t) * radius});
        }
        for (int i = 0; i < segments; ++i) triangle(c, startRing + i, startRing + i + 1);
    }
}

void MeshBuilder::ellipsoid(Vec3 centre, Vec3 r, int segments, int rings, const Mat3& rot) {
    const uint32_t first = vertexCount();
    // Rows run from the bottom pole to the top, rings + 1 in all, each with segments + 1 vertices.
    // A pole is a full row gathered at one point, so each of its vertices can carry its own uv.
    for (int j = 0; j <= rings; ++j) {
        const float phi = kPi * j / rings;  // from the bottom pole
        const float y = -std::cos(phi), s = std::sin(phi);
        for (int i = 0; i <= segments; ++i) {
            const float t = 2 * kPi * i / segments;
            const Vec3 unit{s * std::cos(t), y, s * std::sin(t)};
            const Vec3 p = scaled(unit, r);
            // The normal of an ellipsoid: the unit sphere's divided by the radii.
            const Vec3 n{unit.x / r.x, unit.y / r.y, unit.z / r.z};
            // The normal above divides by each radius, so all three must be non-zero; vertex()
            // brings it back to unit length.
            vertex(centre + rot * p, rot * n, {2 * kPi * std::max(r.x, r.z) * i / segments, kPi * r.y * j / rings});
        }
    }
    const uint32_t ring = static_cast<uint32_t>(segments + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = first + j * ring + i, b = a + ring;
            triangle(a, b, a + 1);
            triangle(a + 1, b, b + 1);
        }
}

// Reaches from firstVertex to the end of the list, so take vertexCount() before adding the pieces
// to be moved. The triangles are not wound again, which holds for rotations but not for a
// mirroring matrix. The pivot and axis of a part already begun are not moved along.
void MeshBuilder::transformSince(uint32_t firstVertex, const Mat3& rot, Vec3 pivot, Vec3 offset) {
    for (uint32_t i = firstVertex; i < vertexCount(); ++i) {
        Vertex& v = m_.vertices[i];
        v.position = rot * (v.position - pivot) + pivot + offset;
        v.normal = normalized(rot * v.normal);
    }
}

void MeshBuilder::beginPart(std::string name, MeshPart::Kind kind, Vec3 pivot, Vec3 axis) {
    // Notes where the index list stands now; the count remains 0 until endPart(). Parts do not
    // nest: a second begin before the end replaces the open one.
    open_ = MeshPart{std::move(name), kind, static_cast<uint32_t>(m_.indices.size()), 0, pivot, normalized(axis)};
    partOpen_ = true;
}

void MeshBuilder::endPart() {
    if (!partOpen_) return;
    // Starting at 36 indices and adding one full box (12 triangles) gives firstIndex 36 and
    // indexCount 36. Measuring the list also accounts for triangles dropped as slivers.
    open_.indexCount = static_cast<uint32_t>(m_.indices.size()) - open_.firstIndex;
    m_.parts.push_back(std::move(open_));
    partOpen_ = false;
}

void MeshBuilder::finish() {
    // Starting from the opposite extremes makes the first vertex set both corners of the bounds.
    Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec3 hi = -lo;
    for (const Vertex& v : m_.vertices)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v.position[a]);
            hi[a] = std::max(hi[a], v.position[a]);
        }
    // Without vertices the extremes would remain as inverted bounds, so an empty mesh gets zero
    // bounds instead.
    if (m_.vertices.empty()) lo = hi = {};
    m_.boundsMin = lo;
    m_.boundsMax = hi;
}

}  // namespace fk::render
