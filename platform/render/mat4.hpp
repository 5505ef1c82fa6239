#pragma once
// 4x4 matrices for the GPU, column-major as GLSL reads them, over the
// engine's left-handed, y-up world: a camera looks along its +z, and the
// projections map that to OpenGL's clip space without a mirror.
#include <cmath>

#include "platform/engine/math.hpp"

namespace fk::render {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(r, k) * b.at(k, c);
            out.at(r, c) = s;
        }
    return out;
}

inline Mat4 fromAffine(const Affine& a) {
    Mat4 out;
    for (int r = 0; r < 3; ++r) {
        out.at(r, 0) = a.row[r].x;
        out.at(r, 1) = a.row[r].y;
        out.at(r, 2) = a.row[r].z;
        out.at(r, 3) = a.offset[r];
    }
    return out;
}

// The rotation of a unit quaternion, moved to `position`.
inline Affine rigid(Quat q, Vec3 position) {
    Affine a;
    const Vec3 x = q * Vec3{1, 0, 0}, y = q * Vec3{0, 1, 0}, z = q * Vec3{0, 0, 1};
    a.row[0] = {x.x, y.x, z.x};
    a.row[1] = {x.y, y.y, z.y};
    a.row[2] = {x.z, y.z, z.z};
    a.offset = position;
    return a;
}

// World to a viewer at `position` turned by `rotation` (no scale).
inline Affine viewOf(Quat rotation, Vec3 position) {
    const Quat inv = rotation.inverse();
    Affine a = rigid(inv, {});
    a.offset = -(inv * position);
    return a;
}

inline Affine translation(Vec3 t) {
    Affine a;
    a.offset = t;
    return a;
}
inline Affine scaling(Vec3 s) {
    Affine a;
    a.row[0] = {s.x, 0, 0};
    a.row[1] = {0, s.y, 0};
    a.row[2] = {0, 0, s.z};
    return a;
}
// A turn of `degrees` about a unit `axis` through `pivot`.
inline Affine turnAbout(Vec3 pivot, Vec3 axis, float degrees) {
    if (degrees == 0) return {};
    const Affine r = rigid(Quat::axisAngle(axis, degrees), {});
    return translation(pivot).after(r).after(translation(-pivot));
}

// Vertical field of view in degrees.
inline Mat4 perspective(float fovDegrees, float aspect, float nearClip, float farClip) {
    const float f = 1.0f / std::tan(fovDegrees * 0.5f * 3.14159265f / 180.0f);
    Mat4 p;
    p.m[0] = f / aspect;
    p.m[5] = f;
    p.m[10] = (farClip + nearClip) / (farClip - nearClip);
    p.m[11] = 1;
    p.m[14] = -2 * farClip * nearClip / (farClip - nearClip);
    p.m[15] = 0;
    return p;
}

// Half the visible height is `size`.
inline Mat4 orthographic(float size, float aspect, float nearClip, float farClip) {
    Mat4 p;
    p.m[0] = 1.0f / (size * aspect);
    p.m[5] = 1.0f / size;
    p.m[10] = 2.0f / (farClip - nearClip);
    p.m[14] = -(farClip + nearClip) / (farClip - nearClip);
    return p;
}

}  // namespace fk::render
