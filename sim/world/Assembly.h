// Docked and attached vessels as assemblies (Assembly.cpp).
#pragma once

#include <string>

#include "OrbiterAPI.h"

namespace sim {

class World;
struct VesselRec;

// The leader of a vessel's assembly, or null when it leads itself.
VesselRec* LeaderOf(const World& w, const VesselRec& v);
// Whether a member of an assembly rests on the ground with it: its leader
// does (the member itself touches nothing; only the leader stands).
bool CarriedOnGround(const World& w, const VesselRec& v);
// Takes the leader's assembly load of this frame into its mass, force,
// torque and moments of inertia per mass, and clears the load.
void JoinAssembly(VesselRec& leader, double& mass, VECTOR3& force, VECTOR3& torque, VECTOR3& pmi);
// Docks b to a at both vessels' port 0: a leads, b keeps its pose relative to a.
bool DockPair(World& w, VesselRec& a, VesselRec& b, std::string& error);
// Frees a's port 0 and its partner's port.
void UndockPair(World& w, VesselRec& a);
// Engages port pa of a with port pb of b (ports are added as needed).
void LinkPorts(VesselRec& a, int pa, VesselRec& b, int pb);

}  // namespace sim
