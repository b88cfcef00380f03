// The craft's thrusters: where each stands, where it pushes and its thrust
// limit as the class creates it, by index (creation order, which is also the
// host's thruster index). The class set-up creates them from this table;
// hyper mode takes some limits away and gives them back from it.
#pragma once

#include "OrbiterAPI.h"

namespace thrusters {

constexpr int kFfdsNull = 0;  // FFDS, follows the drive's level
constexpr int kFfds = 1;      // FFDS, pushes while ramping up
constexpr int kMain = 2;      // main pair: 2, 3
constexpr int kRetro = 4;     // retro pair: 4, 5
constexpr int kHover = 6;     // hover pair: 6, 7
constexpr int kCount = 22;    // the attitude thrusters follow, 8 to 21

struct Row {
    VECTOR3 pos;       // m, vessel frame
    VECTOR3 dir;
    double maxThrust;  // N
};

inline constexpr Row kThrusters[kCount] = {
    {{{0, 0, 0}}, {{0, 0, 1}}, 1e-16},            //  0 FFDS, follows the level
    {{{0, 0, 0}}, {{0, 0, 1}}, 50000},            //  1 FFDS, pushes while ramping up
    {{{-2, 0, -2.5}}, {{0, 0, 1}}, 200000},       //  2 main
    {{{2, 0, -2.5}}, {{0, 0, 1}}, 200000},        //  3 main
    {{{-1.6, 0, -1.705683}}, {{0, 0, -1}}, 200000},  // 4 retro
    {{{1.6, 0, -1.705683}}, {{0, 0, -1}}, 200000},   // 5 retro
    {{{0, 0, 20}}, {{0, 1, 0}}, 400000},          //  6 hover
    {{{0, 0, -20}}, {{0, 1, 0}}, 400000},         //  7 hover
    {{{0, 0, 8}}, {{0, 1, 0}}, 5000},             //  8 attitude
    {{{0, 0, -8}}, {{0, -1, 0}}, 5000},           //  9
    {{{0, 0, 8}}, {{0, -1, 0}}, 5000},            // 10
    {{{0, 0, -8}}, {{0, 1, 0}}, 5000},            // 11
    {{{0, 0, 6}}, {{-1, 0, 0}}, 5000},            // 12
    {{{0, 0, -6}}, {{1, 0, 0}}, 5000},            // 13
    {{{0, 0, 6}}, {{1, 0, 0}}, 5000},             // 14
    {{{0, 0, -6}}, {{-1, 0, 0}}, 5000},           // 15
    {{{6, 0, 0}}, {{0, 1, 0}}, 5000},             // 16
    {{{-6, 0, 0}}, {{0, -1, 0}}, 5000},           // 17
    {{{-6, 0, 0}}, {{0, 1, 0}}, 5000},            // 18
    {{{6, 0, 0}}, {{0, -1, 0}}, 5000},            // 19
    {{{0, 0, -7}}, {{0, 0, 1}}, 10000},           // 20
    {{{0, 0, 7}}, {{0, 0, -1}}, 10000},           // 21
};

}  // namespace thrusters
