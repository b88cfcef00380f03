// Small vector and matrix helpers of the host on the host's own VECTOR3 and
// MATRIX3 (row-major). Rotation matrices map a vessel's local frame to the
// global frame: global = R · local + position.
#pragma once

#include <cmath>

#include "OrbiterAPI.h"

namespace sim {

inline VECTOR3 operator+(const VECTOR3& a, const VECTOR3& b) { return _V(a.x + b.x, a.y + b.y, a.z + b.z); }
inline VECTOR3 operator-(const VECTOR3& a, const VECTOR3& b) { return _V(a.x - b.x, a.y - b.y, a.z - b.z); }
inline VECTOR3 operator*(const VECTOR3& a, double s) { return _V(a.x * s, a.y * s, a.z * s); }
inline VECTOR3& operator+=(VECTOR3& a, const VECTOR3& b) {
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
    return a;
}

inline double Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VECTOR3 Cross(const VECTOR3& a, const VECTOR3& b) {
    return _V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline double Length(const VECTOR3& a) { return std::sqrt(Dot(a, a)); }
inline VECTOR3 Zero3() { return _V(0, 0, 0); }

inline MATRIX3 Identity3() { return _M(1, 0, 0, 0, 1, 0, 0, 0, 1); }

inline VECTOR3 Mul(const MATRIX3& m, const VECTOR3& v) {
    return _V(m.m11 * v.x + m.m12 * v.y + m.m13 * v.z, m.m21 * v.x + m.m22 * v.y + m.m23 * v.z,
              m.m31 * v.x + m.m32 * v.y + m.m33 * v.z);
}
// Transposed matrix times vector: the inverse rotation.
inline VECTOR3 TMul(const MATRIX3& m, const VECTOR3& v) {
    return _V(m.m11 * v.x + m.m21 * v.y + m.m31 * v.z, m.m12 * v.x + m.m22 * v.y + m.m32 * v.z,
              m.m13 * v.x + m.m23 * v.y + m.m33 * v.z);
}
inline MATRIX3 Mul(const MATRIX3& a, const MATRIX3& b) {
    MATRIX3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.data[i * 3 + j] = a.data[i * 3] * b.data[j] + a.data[i * 3 + 1] * b.data[3 + j] +
                                a.data[i * 3 + 2] * b.data[6 + j];
    return r;
}
inline MATRIX3 Transpose(const MATRIX3& m) {
    return _M(m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33);
}

// Rotation by angle (rad, right-handed) about an axis of any length; a zero
// axis gives the identity.
inline MATRIX3 AxisRotation(const VECTOR3& axis, double angle) {
    double len = Length(axis);
    if (len == 0.0 || angle == 0.0) return Identity3();
    VECTOR3 u = axis * (1.0 / len);
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    return _M(t * u.x * u.x + c, t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y,
              t * u.x * u.y + s * u.z, t * u.y * u.y + c, t * u.y * u.z - s * u.x,
              t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c);
}

// The simulator's attitude angles (rad; AROT and VESSELSTATUS::arot): the
// orientation R = Rx(a)·Ry(b)·Rz(c) with the rotation matrices of its
// left-handed frames,
//   Rx(a) = [[1,0,0],[0,cos a,sin a],[0,-sin a,cos a]],
//   Ry(b) = [[cos b,0,-sin b],[0,1,0],[sin b,0,cos b]],
//   Rz(c) = [[cos c,sin c,0],[-sin c,cos c,0],[0,0,1]],
// which are the right-handed AxisRotation of -a, -b and -c.
inline MATRIX3 ArotToMatrix(const VECTOR3& arot) {
    const double ca = std::cos(arot.x), sa = std::sin(arot.x);
    const double cb = std::cos(arot.y), sb = std::sin(arot.y);
    const double cc = std::cos(arot.z), sc = std::sin(arot.z);
    const MATRIX3 rx = _M(1, 0, 0, 0, ca, sa, 0, -sa, ca);
    const MATRIX3 ry = _M(cb, 0, -sb, 0, 1, 0, sb, 0, cb);
    const MATRIX3 rz = _M(cc, sc, 0, -sc, cc, 0, 0, 0, 1);
    return Mul(Mul(rx, ry), rz);
}

// Inverse of ArotToMatrix, b within ±90°: R's first row is
// (cos b cos c, cos b sin c, -sin b) and its last column
// (-sin b, sin a cos b, cos a cos b). At b = ±90° only a - c or a + c is
// defined: c is taken as 0.
inline VECTOR3 MatrixToArot(const MATRIX3& m) {
    const double sb = m.m13 > 1.0 ? 1.0 : (m.m13 < -1.0 ? -1.0 : m.m13);
    const double b = -std::asin(sb) + 0.0;  // never -0
    if (std::fabs(sb) > 1.0 - 1e-12) return _V(std::atan2(-m.m32, m.m22) + 0.0, b, 0.0);
    return _V(std::atan2(m.m23, m.m33) + 0.0, b, std::atan2(m.m12, m.m11) + 0.0);
}

// A turn rate about the vessel's axes between the simulator's sense (VROT,
// VESSELSTATUS::vrot, GetAngularVel: the sense of its left-handed rotation
// matrices) and the host's motion, which turns R by AxisRotation: the one is
// minus the other, both ways.
inline VECTOR3 SimulatorRate(const VECTOR3& rate) { return _V(-rate.x + 0.0, -rate.y + 0.0, -rate.z + 0.0); }

// Keeps a rotation matrix orthonormal against rounding drift (Gram-Schmidt on
// its columns).
inline MATRIX3 Orthonormalise(const MATRIX3& m) {
    VECTOR3 c0 = _V(m.m11, m.m21, m.m31), c1 = _V(m.m12, m.m22, m.m32);
    double l0 = Length(c0);
    if (l0 == 0.0) return Identity3();
    c0 = c0 * (1.0 / l0);
    c1 = c1 - c0 * Dot(c0, c1);
    double l1 = Length(c1);
    if (l1 == 0.0) return Identity3();
    c1 = c1 * (1.0 / l1);
    VECTOR3 c2 = Cross(c0, c1);
    return _M(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
}

}  // namespace sim
