#pragma once
// Small 3D maths: a left-handed, y-up world (x right, z forward), angles in
// degrees at the edges, Euler angles applied z, then x, then y.
#include <cmath>

namespace fk {

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

constexpr Vec3 scaled(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
inline Vec3 normalized(Vec3 v) {
    float len = length(v);
    return len > 1e-12f ? v / len : Vec3{};
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static Quat axisAngle(Vec3 axis, float degrees);
    // Rotation by Euler angles in degrees: about z, then x, then y.
    static Quat euler(Vec3 degrees);
    Vec3 toEuler() const;  // degrees, each in [0, 360)

    Quat operator*(const Quat& o) const;
    Vec3 operator*(Vec3 v) const;
    Quat inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
};

float dot(const Quat& a, const Quat& b);
Quat normalized(const Quat& q);
// Spherical interpolation along the shorter arc.
Quat slerp(Quat a, Quat b, float t);
// The angle in degrees between two orientations.
float angleBetween(const Quat& a, const Quat& b);

// An affine map p -> linear * p + offset, for transforms cached per object.
struct Affine {
    Vec3 row[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // rows of the linear part
    Vec3 offset{};

    constexpr Vec3 linear(Vec3 v) const { return {dot(row[0], v), dot(row[1], v), dot(row[2], v)}; }
    constexpr Vec3 apply(Vec3 p) const { return linear(p) + offset; }
    // This map after `first`: p -> this(first(p)).
    constexpr Affine after(const Affine& first) const {
        Affine out;
        for (int i = 0; i < 3; ++i) {
            const Vec3 r = row[i];
            out.row[i] = {r.x * first.row[0].x + r.y * first.row[1].x + r.z * first.row[2].x,
                          r.x * first.row[0].y + r.y * first.row[1].y + r.z * first.row[2].y,
                          r.x * first.row[0].z + r.y * first.row[1].z + r.z * first.row[2].z};
        }
        out.offset = apply(first.offset);
        return out;
    }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace fk
