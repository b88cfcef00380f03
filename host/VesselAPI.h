// The host's vessel interface classes. A module derives its vessel class from
// VESSEL3 and overrides the callbacks it needs; the host implements every
// non-virtual operation (sim/).
#pragma once

#include "DrawAPI.h"
#include "OrbiterAPI.h"

namespace sim {
struct VesselRec;
}

class OAPIFUNC VESSEL {
public:
    VESSEL(OBJHANDLE hVessel, int fmodel = 1);
    virtual ~VESSEL();

    // Identity.
    OBJHANDLE GetHandle() const;
    const char* GetName() const;
    const char* GetClassNameA() const;
    int GetFlightModel() const;

    // Definition.
    void SetSize(double size) const;
    void SetEmptyMass(double m) const;
    double GetEmptyMass() const;
    void SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const;
    void SetWingAspect(double aspect) const;
    void SetWingEffectiveness(double eff) const;
    void SetCrossSections(const VECTOR3& cs) const;
    void SetRotDrag(const VECTOR3& rd) const;
    void SetPitchMomentScale(double scale) const;
    void SetBankMomentScale(double scale) const;
    void SetPMI(const VECTOR3& pmi) const;
    void SetTrimScale(double scale) const;
    void SetCameraOffset(const VECTOR3& co) const;
    void SetTouchdownPoints(const VECTOR3& pt1, const VECTOR3& pt2, const VECTOR3& pt3) const;
    void EnableTransponder(bool enable) const;

    // Propellant and thrusters.
    PROPELLANT_HANDLE CreatePropellantResource(double maxmass, double mass = -1.0, double efficiency = 1.0) const;
    double GetPropellantMass(PROPELLANT_HANDLE ph) const;
    void SetPropellantMass(PROPELLANT_HANDLE ph, double mass) const;
    double GetPropellantMaxMass(PROPELLANT_HANDLE ph) const;
    THRUSTER_HANDLE CreateThruster(const VECTOR3& pos, const VECTOR3& dir, double maxth0, PROPELLANT_HANDLE hp = 0,
                                   double isp0 = 0.0, double isp_ref = 0.0, double p_ref = 101.4e3) const;
    THGROUP_HANDLE CreateThrusterGroup(THRUSTER_HANDLE* th, int nth, THGROUP_TYPE thgt) const;
    unsigned int AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3& pos,
                            const VECTOR3& dir, SURFHANDLE tex = 0) const;
    double GetThrusterLevel(THRUSTER_HANDLE th) const;
    void SetThrusterLevel(THRUSTER_HANDLE th, double level) const;
    double GetThrusterMax0(THRUSTER_HANDLE th) const;
    void SetThrusterMax0(THRUSTER_HANDLE th, double maxth0) const;
    DWORD GetThrusterCount() const;
    DWORD GetGroupThrusterCount(THGROUP_TYPE thgt) const;

    // Meshes and animations.
    UINT AddMesh(MESHHANDLE hMesh, const VECTOR3* ofs = 0) const;
    void SetMeshVisibilityMode(UINT idx, WORD mode) const;
    UINT CreateAnimation(double initial_state) const;
    ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(UINT anim, double state0, double state1,
                                                    MGROUP_TRANSFORM* trans,
                                                    ANIMATIONCOMPONENT_HANDLE parent = 0) const;
    bool SetAnimation(UINT anim, double state) const;

    // Flight state.
    bool GroundContact() const;
    void GetHorizonAirspeedVector(VECTOR3& v) const;
    void GetStatus(VESSELSTATUS& status) const;
    void GetRotationMatrix(MATRIX3& R) const;
    void SetRotationMatrix(const MATRIX3& R) const;
    void GetAngularVel(VECTOR3& avel) const;
    void GlobalRot(const VECTOR3& rloc, VECTOR3& rglob) const;
    void Local2Rel(const VECTOR3& local, VECTOR3& rel) const;
    void Global2Local(const VECTOR3& global, VECTOR3& local) const;

    // Scenario.
    void SaveDefaultState(FILEHANDLE scn) const;
    void ParseScenarioLineEx(char* line, void* status) const;

    // Docking.
    UINT DockCount() const;
    DOCKHANDLE GetDockHandle(UINT n) const;
    OBJHANDLE GetDockStatus(DOCKHANDLE hDock) const;

    // Attachment points. toparent true: a parent attachment point (this
    // vessel attaches to a parent there); false: a child attachment point.
    ATTACHMENTHANDLE CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot,
                                      const char* id, bool loose = false) const;
    void SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3& pos, const VECTOR3& dir,
                             const VECTOR3& rot) const;
    void GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const;
    DWORD AttachmentCount(bool toparent) const;
    ATTACHMENTHANDLE GetAttachmentHandle(bool toparent, DWORD i) const;
    const char* GetAttachmentId(ATTACHMENTHANDLE attachment) const;

protected:
    OBJHANDLE hVessel;
    short flightmodel;

private:
    // The host's record of the vessel this object was created for; null for
    // an object a module made for another vessel, which finds its record by
    // handle at each call.
    sim::VesselRec* record_;
    sim::VesselRec* Record() const;

    VESSEL(const VESSEL&) = delete;
    VESSEL& operator=(const VESSEL&) = delete;
};

class OAPIFUNC VESSEL2 : public VESSEL {
public:
    VESSEL2(OBJHANDLE hVessel, int fmodel = 1);
    virtual void clbkSetClassCaps(FILEHANDLE cfg);
    virtual void clbkSaveState(FILEHANDLE scn);
    virtual void clbkLoadStateEx(FILEHANDLE scn, void* status);
    virtual void clbkPreStep(double simt, double simdt, double mjd);
    virtual void clbkPostStep(double simt, double simdt, double mjd);
    // Returns 1 when the vessel consumed the key, 0 otherwise.
    virtual int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate);
};

class OAPIFUNC VESSEL3 : public VESSEL2 {
public:
    VESSEL3(OBJHANDLE hVessel, int fmodel = 1);
    // Draws the host's standard HUD elements; a vessel's override calls it first.
    virtual bool clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, oapi::Sketchpad* skp);
};
