// The stand-in for the crew add-on's vessel class "UMmu": a spacesuited crew
// member outside any craft. It does the least the crew layer relies on:
//
// - A crew vessel (name not beginning with "UMmuT") takes its member from the
//   handover record (HandoverRecord.h) in config\UMmutmp.cfg, written just
//   before its creation. Without a whole record it carries default data (its
//   own vessel name, age 30, pulse 70, weight 70).
// - Its empty mass is the member's weight; it has no propellant. It stands
//   on its feet, 1 m below its origin, so that a member standing beside a
//   landed craft is at the height of the craft's airlock.
// - Its parent attachment points: one of its own ("UMmuCarry") at once and,
//   3 s of simulation time after creation, the last one, "U-Mm", carrying
//   (age, pulse, weight) in its position: a member who has just left is not
//   taken straight back aboard.
// - A transfer vessel ("UMmuT..." ) gets only its own point; the sender adds
//   "U-Mm" right after creating it.
//
// Scenario lines written after the host's own, so that no member is lost
// when a scenario is saved and loaded again:
//   UMMU_MEMBER age pulse weight value ejected
//   UMMU_NAME text              (the record's name field)
//   UMMU_MESH text              (the record's mesh field)
//   UMMU_POINT seconds          until "U-Mm" appears: 0 shown now, -1 never
//                               (a transfer vessel whose sender added none)
//
// A pilot moves a member as a spacesuit allows. On the ground she walks: w
// walks faster (up to a run), s slower and then back, a and d turn her left
// and right (a turn of kTurnStep a press), x stops her; a walk ends when she
// leaves the ground (one asked for before she first stands waits for it). Off the ground a small jet pack of cold gas pushes her
// along her own axes: the thruster groups forward, back, left, right, up
// and down (the cockpit's keypad in translation, or its letters).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "korvan/CrewHandover.h"
#include "world/BodyStates.h"
#include "world/World.h"

namespace sim {

const char* const kCrewStandInClassName = "UMmu";

namespace {

const char* const kHandoverFile = "config\\UMmutmp.cfg";
const char* const kTransferPrefix = "UMmuT";
const char* const kOwnPointId = "UMmuCarry";
const char* const kMemberPointId = "U-Mm";
const char* const kDefaultMesh = "UMmu\\UMMu";

const double kPointDelay = 3.0;      // s after creation until "U-Mm" appears
const double kTimeSlack = 1e-9;      // s, rounding of summed steps
const int kDefaultAge = 30, kDefaultPulse = 70, kDefaultWeight = 70, kDefaultValue = 100;
const double kSize = 1.0;                  // m
const VECTOR3 kPmi = {{0.4, 0.15, 0.4}};   // m², a standing person
// Walking: speed steps of a press, the fastest forward (a run) and backward,
// m/s; a turn of a press at the rate of a turn, rad and rad/s.
const double kWalkStep = 0.5;
const double kMaxWalk = 3.0;
const double kMaxBackward = 1.0;
const double kTurnStep = 15.0 * 3.14159265358979323846 / 180;
const double kTurnRate = 0.5;
// The jet pack: cold gas, thrust of each nozzle (N), exhaust speed (m/s) and
// the gas carried (kg): about 20 m/s for a member of 70 kg.
const double kJetThrust = 10.0;
const double kJetIsp = 700.0;
const double kJetGas = 2.0;
// Its nozzles by group: each pushes the member along one of her axes.
struct JetNozzle {
    THGROUP_TYPE group;
    VECTOR3 dir;
};
const JetNozzle kJetNozzles[] = {
    {THGROUP_ATT_FORWARD, {{0, 0, 1}}}, {THGROUP_ATT_BACK, {{0, 0, -1}}}, {THGROUP_ATT_LEFT, {{-1, 0, 0}}},
    {THGROUP_ATT_RIGHT, {{1, 0, 0}}},   {THGROUP_ATT_UP, {{0, 1, 0}}},    {THGROUP_ATT_DOWN, {{0, -1, 0}}},
};
// Feet of a standing person, m in its own frame: a triangle 1 m below the origin.
const VECTOR3 kFeet[3] = {{{0.0, -1.0, 0.3}}, {{-0.3, -1.0, -0.3}}, {{0.3, -1.0, -0.3}}};

// Copies a text of the hand-over record up to its first line break: the
// stand-in saves it as one scenario line, which a line break would split.
template <size_t N>
void CopyOneLine(char (&out)[N], const std::string& text) {
    const size_t end = text.find_first_of("\r\n");
    std::snprintf(out, N, "%.*s", static_cast<int>(end == std::string::npos ? text.size() : end), text.c_str());
}

class CrewStandIn : public VESSEL3 {
public:
    CrewStandIn(OBJHANDLE h, int fmodel) : VESSEL3(h, fmodel) {}

    void clbkSetClassCaps(FILEHANDLE) override {
        transfer_ = std::strncmp(GetName(), kTransferPrefix, std::strlen(kTransferPrefix)) == 0;
        std::snprintf(name_, sizeof name_, "%s", GetName());
        std::snprintf(mesh_, sizeof mesh_, "%s", kDefaultMesh);
        if (!transfer_) ReadHandoverRecord();
        createdAt_ = oapiGetSimTime();
        pointDue_ = !transfer_;

        SetSize(kSize);
        SetEmptyMass(weight_);
        SetPMI(kPmi);
        SetTouchdownPoints(kFeet[0], kFeet[1], kFeet[2]);
        meshIndex_ = AddMesh(oapiLoadMeshGlobal(mesh_));
        SetMeshVisibilityMode(meshIndex_, MESHVIS_EXTERNAL);
        CreateAttachment(true, _V(0, 0, 0), _V(0, -1, 0), _V(0, 0, 1), kOwnPointId);
        const PROPELLANT_HANDLE gas = CreatePropellantResource(kJetGas);
        for (const JetNozzle& n : kJetNozzles) {
            THRUSTER_HANDLE th = CreateThruster(_V(0, 0, 0), n.dir, kJetThrust, gas, kJetIsp);
            CreateThrusterGroup(&th, 1, n.group);
        }
    }

    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override {
        // The letter alone: with Shift or Ctrl it is not hers.
        for (int held : {OAPI_KEY_LSHIFT, OAPI_KEY_RSHIFT, OAPI_KEY_LCONTROL, OAPI_KEY_RCONTROL}) {
            if (kstate && (kstate[held] & 0x80)) return 0;
        }
        if (!down) return 0;
        switch (key) {
        case OAPI_KEY_W: walkSpeed_ = std::fmin(kMaxWalk, walkSpeed_ + kWalkStep); return 1;
        case OAPI_KEY_S: walkSpeed_ = std::fmax(-kMaxBackward, walkSpeed_ - kWalkStep); return 1;
        case OAPI_KEY_X: walkSpeed_ = 0; return 1;
        case OAPI_KEY_A: turnLeft_ += kTurnStep; return 1;
        case OAPI_KEY_D: turnLeft_ -= kTurnStep; return 1;
        default: return 0;
        }
    }

    void clbkPostStep(double simt, double simdt, double) override {
        if (pointDue_ && simt - createdAt_ >= kPointDelay - kTimeSlack) ShowMemberPoint();
        Walk(simdt);
    }

    void clbkSaveState(FILEHANDLE scn) override {
        SaveDefaultState(scn);
        ATTACHMENTHANDLE point = MemberPoint();
        if (point) {
            VECTOR3 pos, dir, rot;
            GetAttachmentParams(point, pos, dir, rot);
            age_ = static_cast<int>(pos.x);
            pulse_ = static_cast<int>(pos.y);
            weight_ = static_cast<int>(pos.z);
        }
        char text[96];
        std::snprintf(text, sizeof text, "%d %d %d %d %d", age_, pulse_, weight_, value_, ejected_);
        oapiWriteScenario_string(scn, "UMMU_MEMBER", text);
        // Written also when empty: a file without them means the defaults.
        oapiWriteScenario_string(scn, "UMMU_NAME", name_);
        oapiWriteScenario_string(scn, "UMMU_MESH", mesh_);
        double wait = -1;
        if (point) {
            wait = 0;
        } else if (pointDue_) {
            wait = kPointDelay - (oapiGetSimTime() - createdAt_);
            if (wait < 0) wait = 0;
        }
        std::snprintf(text, sizeof text, "%.17g", wait);
        oapiWriteScenario_string(scn, "UMMU_POINT", text);
    }

    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line = nullptr;
        double wait = pointDue_ ? kPointDelay : -1;
        while (oapiReadScenario_nextline(scn, line)) {
            const char* rest;
            if ((rest = Keyword(line, "UMMU_MEMBER"))) {
                int a, p, w, v, e;
                if (std::sscanf(rest, "%d %d %d %d %d", &a, &p, &w, &v, &e) == 5) {
                    age_ = a;
                    pulse_ = p;
                    weight_ = w;
                    value_ = v;
                    ejected_ = e;
                }
            } else if ((rest = Keyword(line, "UMMU_NAME"))) {
                std::snprintf(name_, sizeof name_, "%s", rest);
            } else if ((rest = Keyword(line, "UMMU_MESH"))) {
                std::snprintf(mesh_, sizeof mesh_, "%s", rest);
            } else if ((rest = Keyword(line, "UMMU_POINT"))) {
                double w;
                if (std::sscanf(rest, "%lf", &w) == 1) wait = w;
            } else {
                ParseScenarioLineEx(line, status);
            }
        }
        SetEmptyMass(weight_);
        if (VesselRec* rec = RecordOf(GetHandle()))
            if (meshIndex_ < rec->meshes.size()) rec->meshes[meshIndex_].mesh = oapiLoadMeshGlobal(mesh_);
        pointDue_ = wait >= 0 && !MemberPoint();
        if (pointDue_) {
            createdAt_ = oapiGetSimTime() - (kPointDelay - wait);
            if (wait <= kTimeSlack) ShowMemberPoint();
        }
    }

private:
    // On the ground: the walk as a velocity over the ground along her
    // heading, and the turn still due as a turn rate about her up axis (the
    // ground then slides and turns her, as it does a vessel set moving).
    void Walk(double dt) {
        VesselRec* rec = RecordOf(GetHandle());
        if (!rec) return;
        MotionState& m = rec->motion;
        if (!m.groundContact) {
            // Off the ground the walk ends (a walk asked for before she first
            // set foot on it waits for that).
            if (onGround_) walkSpeed_ = turnLeft_ = 0;
            onGround_ = false;
            walking_ = false;
            return;
        }
        onGround_ = true;
        VECTOR3 up = _V(0, 1, 0);
        if (rec->body >= 0) {
            const double r = std::sqrt(m.r_VB_G.x * m.r_VB_G.x + m.r_VB_G.y * m.r_VB_G.y + m.r_VB_G.z * m.r_VB_G.z);
            if (r > 0) up = _V(m.r_VB_G.x / r, m.r_VB_G.y / r, m.r_VB_G.z / r);
        }
        const VECTOR3 nose = _V(m.R_VG.m13, m.R_VG.m23, m.R_VG.m33);
        const double lift = nose.x * up.x + nose.y * up.y + nose.z * up.z;
        VECTOR3 ahead = _V(nose.x - lift * up.x, nose.y - lift * up.y, nose.z - lift * up.z);
        const double n = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y + ahead.z * ahead.z);
        ahead = n > 0 ? _V(ahead.x / n, ahead.y / n, ahead.z / n) : _V(0, 0, 0);
        // Her velocity: the ground's where she stands and her walk over it.
        const VECTOR3 ground = rec->body >= 0 && g_currentWorld ? GroundVelocity(g_currentWorld->Body(rec->body), m.r_VB_G)
                                                                : _V(0, 0, 0);
        if (walkSpeed_ != 0 || walking_) {
            m.v_VB_G = _V(ground.x + ahead.x * walkSpeed_, ground.y + ahead.y * walkSpeed_, ground.z + ahead.z * walkSpeed_);
        }
        walking_ = walkSpeed_ != 0;
        // The turn of the next step, no more than is still due.
        double rate = 0;
        if (dt > 0 && turnLeft_ != 0) {
            rate = std::fmax(-kTurnRate, std::fmin(kTurnRate, turnLeft_ / dt));
            turnLeft_ -= rate * dt;
            if (std::fabs(turnLeft_) < kTimeSlack) turnLeft_ = 0;
        }
        m.w_V = _V(0, rate, 0);
    }

    // The text after the keyword and its blank, or null when the line has another keyword.
    static const char* Keyword(const char* line, const char* key) {
        size_t n = std::strlen(key);
        if (std::strncmp(line, key, n) != 0) return nullptr;
        if (line[n] == '\0') return line + n;
        return line[n] == ' ' ? line + n + 1 : nullptr;
    }

    void ReadHandoverRecord() {
        HandoverFields rec;
        if (!ReadHandoverRecordFile(kHandoverFile, rec)) return;
        CopyOneLine(name_, rec.name);
        CopyOneLine(mesh_, rec.mesh);
        age_ = rec.age;
        pulse_ = rec.pulse;
        value_ = rec.value;
        weight_ = rec.weight;
        ejected_ = rec.ejected;
    }

    ATTACHMENTHANDLE MemberPoint() const {
        DWORD n = AttachmentCount(true);
        for (DWORD i = 0; i < n; ++i) {
            ATTACHMENTHANDLE h = GetAttachmentHandle(true, i);
            const char* id = GetAttachmentId(h);
            if (id && std::strcmp(id, kMemberPointId) == 0) return h;
        }
        return nullptr;
    }

    void ShowMemberPoint() {
        pointDue_ = false;
        if (MemberPoint()) return;
        CreateAttachment(true, _V(age_, pulse_, weight_), _V(0, 0, 0), _V(0, 0, 0), kMemberPointId);
    }

    bool transfer_ = false;
    // As long as the record's fields: a text that fills its field is cut by one.
    char name_[kHandoverTextSize] = {0};
    char mesh_[kHandoverTextSize] = {0};
    int age_ = kDefaultAge, pulse_ = kDefaultPulse, weight_ = kDefaultWeight, value_ = kDefaultValue;
    int ejected_ = 0;
    double createdAt_ = 0;  // simulation time, s
    bool pointDue_ = false;  // "U-Mm" still to appear
    UINT meshIndex_ = 0;
    double walkSpeed_ = 0;             // m/s along her heading, on the ground
    double turnLeft_ = 0;              // rad of turn still due, left positive
    bool walking_ = false;             // walked in the last frame (a stop then sets her still)
    bool onGround_ = false;            // on the ground at the last frame
};

VESSEL* StandInInit(OBJHANDLE h, int fmodel) { return new CrewStandIn(h, fmodel); }
void StandInExit(VESSEL* v) { delete v; }

}  // namespace

VesselClass CrewStandInClass() { return VesselClass{StandInInit, StandInExit, false}; }

}  // namespace sim
