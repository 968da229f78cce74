// Small value types of the scene graph: 2-D and 3-D vectors, rotations and colours.
//
// Plain aggregates, copied by value, no allocation. Angles in the public API are degrees;
// rotations compose as quaternions. Euler angles apply Z, then X, then Y (a rotation about
// z alone is the common case in a 2-D interface and reads back unchanged).
#pragma once

#include <cmath>

namespace lumora {

struct Vec2 {
  float x = 0, y = 0;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend Vec2 operator*(float s, Vec2 a) { return a * s; }
  friend Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
  friend bool operator==(Vec2 a, Vec2 b) = default;
  Vec2& operator+=(Vec2 b) { return *this = *this + b; }
  Vec2& operator-=(Vec2 b) { return *this = *this - b; }
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}

  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator*(float s, Vec3 a) { return a * s; }
  friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  friend bool operator==(Vec3 a, Vec3 b) = default;
  Vec3& operator+=(Vec3 b) { return *this = *this + b; }
  Vec3& operator-=(Vec3 b) { return *this = *this - b; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  float SqrLength() const { return x * x + y * y + z * z; }
  Vec2 xy() const { return {x, y}; }
  static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vec3 One() { return {1, 1, 1}; }
};

// Unit quaternion. Identity by default.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat AngleAxis(float degrees, Vec3 axis) {
    float half = degrees * 0.5f * kDegToRad;
    float len = axis.Length();
    if (len <= 0) return {};
    float s = std::sin(half) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
  }
  // Z first, then X, then Y.
  static Quat Euler(Vec3 degrees) {
    return AngleAxis(degrees.y, {0, 1, 0}) * AngleAxis(degrees.x, {1, 0, 0}) *
           AngleAxis(degrees.z, {0, 0, 1});
  }
  // The inverse of Euler(); each angle in [0, 360).
  Vec3 EulerAngles() const {
    // Rotation matrix terms for the Y * X * Z order.
    float sinX = 2 * (w * x - y * z);
    sinX = sinX > 1 ? 1 : (sinX < -1 ? -1 : sinX);
    float ax = std::asin(sinX);
    float ay, az;
    if (std::fabs(sinX) < 0.9999f) {
      ay = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
      az = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    } else {
      ay = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
      az = 0;
    }
    return {Wrap(ax * kRadToDeg), Wrap(ay * kRadToDeg), Wrap(az * kRadToDeg)};
  }
  Quat Inverse() const { return {-x, -y, -z, w}; }
  friend Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  friend Vec3 operator*(Quat q, Vec3 v) {
    // v' = v + 2w(u x v) + 2(u x (u x v)), u = (x, y, z)
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
  }
  friend bool operator==(Quat a, Quat b) = default;

  static constexpr float kDegToRad = 3.14159265358979f / 180.0f;
  static constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

 private:
  static Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Wrap(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 359.9995f) d = 0;
    return d;
  }
};

// Colour with components in 0..1; `a` is opacity.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(Color p, Color q) = default;
  static Color White() { return {1, 1, 1, 1}; }
  static Color Black() { return {0, 0, 0, 1}; }
  static Color Clear() { return {0, 0, 0, 0}; }
};

// Unclamped linear interpolation (overshooting easings pass t outside 0..1).
inline float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
inline Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t) {
  return {LerpUnclamped(a.x, b.x, t), LerpUnclamped(a.y, b.y, t)};
}
inline Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
  return {LerpUnclamped(a.x, b.x, t), LerpUnclamped(a.y, b.y, t), LerpUnclamped(a.z, b.z, t)};
}
inline Color LerpUnclamped(Color a, Color b, float t) {
  return {LerpUnclamped(a.r, b.r, t), LerpUnclamped(a.g, b.g, t), LerpUnclamped(a.b, b.b, t),
          LerpUnclamped(a.a, b.a, t)};
}

}  // namespace lumora
