/*
 * Builds, combines, applies and blends rotations held as quaternions, turning degrees into radians
 * on the way in and back on the way out. In a product the right-hand factor acts first, which is
 * how euler() gets its z, x, y order and what toEuler() undoes.
 */
#include "platform/engine/math.hpp"

#include <algorithm>

namespace fk {

namespace {
constexpr float degToRad = 3.14159265358979323846f / 180.0f;
constexpr float radToDeg = 180.0f / 3.14159265358979323846f;

float wrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative such as -0.000001 plus 360 rounds to exactly 360, which must become 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
}  // namespace

Quat Quat::axisAngle(Vec3 axis, float degrees) {
    Vec3 n = normalized(axis);
    float half = degrees * degToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(Vec3 d) {
    return axisAngle({0, 1, 0}, d.y) * axisAngle({1, 0, 0}, d.x) * axisAngle({0, 0, 1}, d.z);
}

Vec3 Quat::toEuler() const {
    // Inverse of euler(): R = Ry * Rx * Rz.
    float sinX = 2.0f * (w * x - y * z);
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    if (std::fabs(sinX) > 0.99999f) {
        // Looking straight up or down: fold z into y.
        ex = std::asin(sinX);
        // Here only y and z combined can be told apart from x: euler({90, 30, 10}) reads back as
        // about (90, 20, 0), the same rotation.
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    }
    return {wrapDegrees(ex * radToDeg), wrapDegrees(ey * radToDeg), wrapDegrees(ez * radToDeg)};
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    // Gives q * v * inverse(q) with two cross products; it holds for unit quaternions only.
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat normalized(const Quat& q) {
    float len = std::sqrt(dot(q, q));
    if (len < 1e-12f) return {};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat slerp(Quat a, Quat b, float t) {
    float d = dot(a, b);
    // q and -q are the same rotation, so flipping one picks the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Near-equal inputs bring sin(theta) close to 0, so blend linearly instead of dividing by it.
    if (d > 0.9995f) {
        return normalized(Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                               a.w + (b.w - a.w) * t});
    }
    float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float angleBetween(const Quat& a, const Quat& b) {
    float d = std::fabs(dot(a, b));
    return 2.0f * std::acos(std::min(d, 1.0f)) * radToDeg;
}

}  // namespace fk
