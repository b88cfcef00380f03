// Types and global operations of the host simulator as the module uses them.
// The host side (sim/) implements every function declared here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemTypes.h"

// OAPIFUNC marks what the host library provides: exported while the host
// itself is built (KORVAN_HOST_BUILD), imported by modules and programs.
// DLLCLBK marks a module's entry points.
#if defined(_WIN32)
#if defined(KORVAN_HOST_BUILD)
#define OAPIFUNC __declspec(dllexport)
#else
#define OAPIFUNC __declspec(dllimport)
#endif
#define DLLCLBK extern "C" __declspec(dllexport)
#else
#define OAPIFUNC __attribute__((visibility("default")))
#define DLLCLBK extern "C" __attribute__((visibility("default")))
#endif

// Opaque host handles.
typedef void* OBJHANDLE;
typedef void* THRUSTER_HANDLE;
typedef void* THGROUP_HANDLE;
typedef void* PROPELLANT_HANDLE;
typedef void* DOCKHANDLE;
typedef void* ATTACHMENTHANDLE;
typedef void* MESHHANDLE;
typedef void* FILEHANDLE;
typedef void* SURFHANDLE;
typedef void* ANIMATIONCOMPONENT_HANDLE;

const double PI = 3.14159265358979323846;
const double RAD = PI / 180.0;

union VECTOR3 {
    double data[3];
    struct {
        double x, y, z;
    };
};

inline VECTOR3 _V(double x, double y, double z) {
    VECTOR3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// Row-major 3x3 matrix: m12 is row 1, column 2.
union MATRIX3 {
    double data[9];
    struct {
        double m11, m12, m13, m21, m22, m23, m31, m32, m33;
    };
};

inline MATRIX3 _M(double m11, double m12, double m13, double m21, double m22, double m23,
                  double m31, double m32, double m33) {
    MATRIX3 m;
    m.m11 = m11; m.m12 = m12; m.m13 = m13;
    m.m21 = m21; m.m22 = m22; m.m23 = m23;
    m.m31 = m31; m.m32 = m32; m.m33 = m33;
    return m;
}

// State record used to create a vessel and to read one's state.
// Positions and velocities are relative to the reference body (rbody).
struct VESSELSTATUS {
    VECTOR3 rpos;     // position, m
    VECTOR3 rvel;     // velocity, m/s
    VECTOR3 vrot;     // angular velocity about the vessel's axes, rad/s
    VECTOR3 arot;     // orientation as Euler angles, rad
    double fuel;      // propellant level of the first resource, 0..1
    double eng_main;  // main engine level, 0..1 (negative: retro)
    double eng_hovr;  // hover engine level, 0..1
    OBJHANDLE rbody;  // reference body
    OBJHANDLE base;   // landing base, if landed at one
    int port;         // landing pad index
    int status;       // 0 free flight, 1 landed
    VECTOR3 vdata[10];
    double fdata[10];
    DWORD flag[10];
};

enum THGROUP_TYPE {
    THGROUP_MAIN = 0,
    THGROUP_RETRO,
    THGROUP_HOVER,
    THGROUP_ATT_PITCHUP,
    THGROUP_ATT_PITCHDOWN,
    THGROUP_ATT_YAWLEFT,
    THGROUP_ATT_YAWRIGHT,
    THGROUP_ATT_BANKLEFT,
    THGROUP_ATT_BANKRIGHT,
    THGROUP_ATT_RIGHT,
    THGROUP_ATT_LEFT,
    THGROUP_ATT_UP,
    THGROUP_ATT_DOWN,
    THGROUP_ATT_FORWARD,
    THGROUP_ATT_BACK,
    THGROUP_USER = 0x40
};

// Mesh visibility modes.
const WORD MESHVIS_NEVER = 0x00;
const WORD MESHVIS_EXTERNAL = 0x01;
const WORD MESHVIS_COCKPIT = 0x02;
const WORD MESHVIS_ALWAYS = 0x03;
const WORD MESHVIS_VC = 0x04;

// The head-up display's area as the host gives it to a vessel to paint, in pixels.
struct HUDPAINTSPEC {
    int W, H;    // width and height of the HUD area
    int CX, CY;  // centre
    double Scale;
    int Markersize;
};

// Mesh group transforms used by animation components.
class MGROUP_TRANSFORM {
public:
    enum TYPE { NULLTRANSFORM, ROTATE, TRANSLATE, SCALE };
    MGROUP_TRANSFORM() : mesh(0), grp(0), ngrp(0) {}
    MGROUP_TRANSFORM(UINT mesh_, const UINT* grp_, UINT ngrp_) : mesh(mesh_), grp(grp_), ngrp(ngrp_) {}
    virtual ~MGROUP_TRANSFORM() {}
    virtual TYPE Type() const { return NULLTRANSFORM; }
    UINT mesh;
    const UINT* grp;  // mesh group indices; the host keeps the pointer
    UINT ngrp;
};

class MGROUP_ROTATE : public MGROUP_TRANSFORM {
public:
    MGROUP_ROTATE(UINT mesh_, const UINT* grp_, UINT ngrp_, const VECTOR3& ref_, const VECTOR3& axis_,
                  float angle_)
        : MGROUP_TRANSFORM(mesh_, grp_, ngrp_), ref(ref_), axis(axis_), angle(angle_) {}
    TYPE Type() const override { return ROTATE; }
    VECTOR3 ref;   // reference point, vessel frame, m
    VECTOR3 axis;  // rotation axis as given (not normalised by the module)
    float angle;   // full rotation angle, rad
};

// Key codes (keyboard scan-code numbering).
#define OAPI_KEY_ESCAPE 0x01
#define OAPI_KEY_1 0x02
#define OAPI_KEY_2 0x03
#define OAPI_KEY_3 0x04
#define OAPI_KEY_4 0x05
#define OAPI_KEY_5 0x06
#define OAPI_KEY_6 0x07
#define OAPI_KEY_7 0x08
#define OAPI_KEY_8 0x09
#define OAPI_KEY_9 0x0A
#define OAPI_KEY_0 0x0B
#define OAPI_KEY_Q 0x10
#define OAPI_KEY_W 0x11
#define OAPI_KEY_E 0x12
#define OAPI_KEY_R 0x13
#define OAPI_KEY_T 0x14
#define OAPI_KEY_Y 0x15
#define OAPI_KEY_U 0x16
#define OAPI_KEY_I 0x17
#define OAPI_KEY_O 0x18
#define OAPI_KEY_P 0x19
#define OAPI_KEY_A 0x1E
#define OAPI_KEY_S 0x1F
#define OAPI_KEY_D 0x20
#define OAPI_KEY_F 0x21
#define OAPI_KEY_G 0x22
#define OAPI_KEY_H 0x23
#define OAPI_KEY_J 0x24
#define OAPI_KEY_K 0x25
#define OAPI_KEY_L 0x26
#define OAPI_KEY_Z 0x2C
#define OAPI_KEY_X 0x2D
#define OAPI_KEY_C 0x2E
#define OAPI_KEY_V 0x2F
#define OAPI_KEY_B 0x30
#define OAPI_KEY_N 0x31
#define OAPI_KEY_M 0x32
#define OAPI_KEY_LSHIFT 0x2A
#define OAPI_KEY_RSHIFT 0x36
#define OAPI_KEY_LCONTROL 0x1D
#define OAPI_KEY_RCONTROL 0x9D
#define OAPI_KEY_F1 0x3B
#define OAPI_KEY_F2 0x3C
#define OAPI_KEY_F3 0x3D
#define OAPI_KEY_F4 0x3E
#define OAPI_KEY_F5 0x3F
#define OAPI_KEY_F6 0x40
#define OAPI_KEY_F7 0x41
#define OAPI_KEY_F8 0x42
#define OAPI_KEY_F9 0x43
#define OAPI_KEY_F10 0x44
#define OAPI_KEY_F11 0x57
#define OAPI_KEY_F12 0x58

// A key is held when the top bit of its byte in the key-state array is set.
#define KEYDOWN(buf, key) (((buf)[key] & 0x80) != 0)

class VESSEL;

// Callback of an input box: box id, typed text, user data. Returns true when
// the answer is accepted (the box closes), false to keep the box open.
typedef bool (*InputBoxClbk)(void* id, char* str, void* usrdata);

// Module contract.
OAPIFUNC void InitLib(HINSTANCE hModule);
OAPIFUNC int Date2Int(const char* date);

// Clock and random numbers.
OAPIFUNC double oapiGetSimTime();
OAPIFUNC double oapiGetSimStep();
OAPIFUNC double oapiGetSysTime();
OAPIFUNC double oapiRand();

// Vessels and objects.
OAPIFUNC DWORD oapiGetVesselCount();
OAPIFUNC OBJHANDLE oapiGetVesselByIndex(DWORD index);
OAPIFUNC OBJHANDLE oapiGetVesselByName(const char* name);
OAPIFUNC VESSEL* oapiGetVesselInterface(OBJHANDLE hVessel);
OAPIFUNC OBJHANDLE oapiGetObjectByName(const char* name);
OAPIFUNC void oapiGetObjectName(OBJHANDLE hObj, char* name, int n);
OAPIFUNC void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3* pos);
OAPIFUNC OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status);
OAPIFUNC bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget = 0);
OAPIFUNC OBJHANDLE oapiSetFocusObject(OBJHANDLE hVessel);
OAPIFUNC OBJHANDLE oapiGetFocusObject();
OAPIFUNC double oapiGetEmptyMass(OBJHANDLE hVessel);
OAPIFUNC void oapiSetEmptyMass(OBJHANDLE hVessel, double mass);

// Meshes.
OAPIFUNC MESHHANDLE oapiLoadMeshGlobal(const char* fname);

// Scenario files.
OAPIFUNC void oapiWriteScenario_string(FILEHANDLE scn, const char* item, const char* string);
OAPIFUNC bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line);

// User interface.
OAPIFUNC void oapiOpenInputBox(const char* title, InputBoxClbk Clbk, const char* buf = 0, int vislen = 20,
                               void* usrdata = 0);
// The debug line: a writable, zero-terminated buffer of oapiDebugStringSize() bytes.
OAPIFUNC char* oapiDebugString();
OAPIFUNC size_t oapiDebugStringSize();
