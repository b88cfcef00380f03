// Checking the expectations of a script against the simulation.
#include "script/Expectations.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "korvan/CrewHandover.h"
#include "korvan/Simulation.h"
#include "ReadFile.h"
#include "run/Output.h"
#include "script/Commands.h"
#include "script/Condition.h"
#include "script/Script.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Checks one expectation command against the current state of the simulation or of a file, and
// returns whether it held along with a text of what was expected and what was found.
// CheckExpectation is the way in: it answers simple cases itself and passes those about saved
// lines, vessel state, relative motion and handover records to helpers. The helpers read their
// values from fixed positions in the command's arguments and count on them being filled in
// already. A missing vessel, a bad index or an unreadable file gives a result that does not hold,
// with the reason as the found text, and does not stop the run by itself.
std::string Num(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Vec(const sim::Vec3& v) { return "(" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")"; }

// Starts with a blank because it is appended directly to the expected text.
std::string Tol(const Command& c) { return " (tol " + Num(c.tolerance) + ")"; }

// The limit itself still passes: 10.5 is near 10 with a tolerance of 0.5. A tolerance of 0 asks
// for equal values, and a NaN on either side fails.
bool Near(double found, double expected, double tol) { return std::fabs(found - expected) <= tol; }

// Each axis is checked by itself, so the tolerance is a box and not a distance. With a tolerance
// of 1, being off by 1 on all three axes passes, although the points lie about 1.73 apart.
bool NearVec(const sim::Vec3& found, const sim::Vec3& expected, double tol) {
    return Near(found.x, expected.x, tol) && Near(found.y, expected.y, tol) && Near(found.z, expected.z, tol);
}

// Both texts are plain strings, so the compiler does not notice when they are swapped: expected
// comes first, then found.
ExpectResult Result(bool held, std::string expected, std::string found) {
    ExpectResult r;
    r.held = held;
    r.expected = std::move(expected);
    r.found = std::move(found);
    return r;
}

// Serves as the found text when a vessel is missing, and as the expected text of the expectation
// that a vessel is absent.
std::string NoVessel(const std::string& name) { return "no vessel named " + Quote(name); }

// An indexed value of a vessel (animation, mesh, thruster): the list must be
// long enough for the index.
template <typename List>
bool InRange(const List& list, long index, const std::string& vessel, const char* what, std::string& found) {
    // With 3 animations the indices 0 to 2 pass, and 3 gives "KV1 has 3 animations". Callers must
    // return on false, since they index the list straight afterwards without another check.
    if (index >= 0 && static_cast<size_t>(index) < list.size()) return true;
    found = vessel + " has " + std::to_string(list.size()) + " " + what;
    return false;
}

// Handles three expectations that go through the same saved lines: one line with a given value, no
// line with the keyword, or an exact number of them. The expected text is built before the vessel
// is looked up, so that a missing vessel is reported with it too.
ExpectResult CheckLines(const Command& c, RunContext& ctx) {
    const std::string& vessel = c.args[0].text;
    const std::string& keyword = c.args[1].text;
    std::vector<std::pair<std::string, std::string>> lines;
    std::string expected;
    if (c.op == Op::ExpectLine) expected = "a line " + keyword + " " + Quote(c.args[2].text) + " from " + vessel;
    if (c.op == Op::ExpectNoLine) expected = "no " + keyword + " line from " + vessel;
    if (c.op == Op::ExpectLines) expected = std::to_string(c.args[2].integer) + " " + keyword + " lines from " + vessel;
    if (!ctx.sim.SavedLines(vessel, lines)) return Result(false, expected, NoVessel(vessel));

    long count = 0;
    bool match = false;
    std::string values;
    for (const auto& line : lines) {
        if (line.first != keyword) continue;
        ++count;
        // One equal value is enough, wherever it stands among lines with the same keyword. The op
        // is tested first because the third argument is a value just for this expectation; for
        // ExpectLines it is a count.
        if (c.op == Op::ExpectLine && line.second == c.args[2].text) match = true;
        // Collects the value of each line with the keyword, also after a match, so that a failed
        // check shows what the vessel did save.
        values += (values.empty() ? "" : ", ") + Quote(line.second);
    }
    const std::string found = count == 0 ? "no " + keyword + " line" : keyword + " " + values;
    switch (c.op) {
    case Op::ExpectLine:
        return Result(match, expected, found);
    case Op::ExpectNoLine:
        return Result(count == 0, expected, found);
    default:
        // Shows the count and then the values, for example 2 (KEY "a", "b"), or 0 (no KEY line)
        // when there is none.
        return Result(count == c.args[2].integer, expected, std::to_string(count) + " (" + found + ")");
    }
}

// Passes when one attachment point on the wanted side with the wanted id agrees in position,
// direction and rotation together. Several points may share an id, so a mismatch does not end the
// search. Directions are compared as stored, without scaling: (0, 0, 2) does not match (0, 0, 1).
ExpectResult CheckAttach(const Command& c, const sim::VesselInfo& info) {
    const bool toParent = c.args[1].text == "parent";
    const std::string& id = c.args[2].text;
    // Each vector takes three arguments, so position, direction and rotation start at 3, 6 and 9.
    const sim::Vec3 pos = VecArgs(c, 3), dir = VecArgs(c, 6), rot = VecArgs(c, 9);
    const std::string expected = c.args[1].text + " attachment point " + Quote(id) + " of " + info.name + " at " +
                                 Vec(pos) + " dir " + Vec(dir) + " rot " + Vec(rot) + Tol(c);
    std::string found;
    for (const sim::AttachmentInfo& a : info.attachments) {
        if (a.toParent != toParent || a.id != id) continue;
        if (NearVec(a.pos, pos, c.tolerance) && NearVec(a.dir, dir, c.tolerance) &&
            NearVec(a.rot, rot, c.tolerance)) {
            return Result(true, expected, "");
        }
        found += (found.empty() ? "" : "; ") + Vec(a.pos) + " dir " + Vec(a.dir) + " rot " + Vec(a.rot);
    }
    // Still empty only if no point had this side and id, since each one that disagreed has added
    // its values. The ids on the same side are then listed, which helps to spot a misspelt one.
    if (found.empty()) {
        found = "no such point";
        std::string ids;
        for (const sim::AttachmentInfo& a : info.attachments) {
            if (a.toParent == toParent) ids += (ids.empty() ? "" : ", ") + Quote(a.id);
        }
        if (!ids.empty()) found += " (" + c.args[1].text + " points: " + ids + ")";
    }
    return Result(false, expected, found);
}

ExpectResult CheckRecord(const Command& c) {
    const std::string& path = c.args[0].text;
    const std::string& field = c.args[1].text;
    // These two fields are compared as exact text; the others are numbers and use the tolerance.
    const bool textField = field == "name" || field == "mesh";
    const std::string expected = "record " + path + " " + field + " " +
                                 (textField ? Quote(c.args[2].text) : Num(c.args[2].number) + Tol(c));
    // Only a regular file holds a record: a folder cannot be read, and a pipe
    // would keep the run waiting for a writer.
    std::error_code ec;
    const fs::file_status status = fs::status(RootPath(path), ec);
    // A file that does not exist passes both tests here and is left to ReadWholeFile, whose reason
    // goes into the found text.
    if (fs::is_directory(status)) return Result(false, expected, path + " is a folder");
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return Result(false, expected, "no readable file " + path + ": not a regular file");
    }
    std::string data, reason;
    if (!platform::ReadWholeFile(RootPath(path), data, reason)) {
        return Result(false, expected, "no readable file " + path + ": " + reason);
    }
    sim::HandoverFields r;
    // The data has to decode as one record before a field is looked at. The message gives the size
    // found next to the size of a record, which shows a cut-off or overlong file at once.
    if (!sim::DecodeHandoverRecord(reinterpret_cast<const unsigned char*>(data.data()), data.size(), r)) {
        return Result(false, expected, std::to_string(data.size()) + " bytes, not one " +
                                           std::to_string(sim::kHandoverRecordSize) + "-byte record");
    }
    if (textField) {
        const std::string& text = field == "name" ? r.name : r.mesh;
        return Result(text == c.args[2].text, expected, Quote(text));
    }
    // The last arm takes whatever field name is left, so a field added to the record needs an arm
    // of its own before it.
    const int32_t value = field == "age"      ? r.age
                          : field == "pulse"  ? r.pulse
                          : field == "value"  ? r.value
                          : field == "weight" ? r.weight
                          : field == "reserved" ? r.reserved
                                                : r.ejected;
    return Result(Near(value, c.args[2].number, c.tolerance), expected, std::to_string(value));
}

// Expectations about one vessel's state as the host sees it.
ExpectResult CheckVesselState(const Command& c, RunContext& ctx) {
    const std::string& vessel = c.args[0].text;
    sim::VesselInfo info;
    // Remembered instead of returning at once, so that each case can first write its own expected
    // text.
    const bool exists = ctx.sim.Info(vessel, info);
    // Means something for animations, meshes and thrusters alone; the other cases read their
    // second argument as a number or a text and leave this unused.
    const long index = c.args.size() > 1 ? c.args[1].integer : 0;
    std::string expected, found;
    switch (c.op) {
    case Op::ExpectAnim:
        expected = "animation " + std::to_string(index) + " of " + vessel + " at " + Num(c.args[2].number) + Tol(c);
        if (!exists) return Result(false, expected, NoVessel(vessel));
        if (!InRange(info.animStates, index, vessel, "animations", found)) return Result(false, expected, found);
        return Result(Near(info.animStates[index], c.args[2].number, c.tolerance), expected,
                      Num(info.animStates[index]));
    case Op::ExpectMesh: {
        expected = "mesh " + std::to_string(index) + " of " + vessel + " " + c.args[2].text;
        if (!exists) return Result(false, expected, NoVessel(vessel));
        if (!InRange(info.meshVisible, index, vessel, "meshes", found)) return Result(false, expected, found);
        const bool shown = info.meshVisible[index];
        return Result(shown == (c.args[2].text == "shown"), expected, shown ? "shown" : "hidden");
    }
    case Op::ExpectThruster: {
        const bool level = c.args[2].text == "level";
        expected = "thruster " + std::to_string(index) + " of " + vessel + (level ? " at level " : " with max ") +
                   Num(c.args[3].number) + Tol(c);
        if (!exists) return Result(false, expected, NoVessel(vessel));
        // The same index and message serve both lists; the range is checked against the list that
        // is then read.
        const std::vector<double>& values = level ? info.thrusterLevel : info.thrusterMax;
        if (!InRange(values, index, vessel, "thrusters", found)) return Result(false, expected, found);
        return Result(Near(values[index], c.args[3].number, c.tolerance), expected, Num(values[index]));
    }
    case Op::ExpectPropellant:
        expected = "propellant of " + vessel + " " + Num(c.args[1].number) + " kg" + Tol(c);
        if (!exists) return Result(false, expected, NoVessel(vessel));
        return Result(Near(info.propellantMass, c.args[1].number, c.tolerance), expected,
                      Num(info.propellantMass) + " kg");
    case Op::ExpectEmptyMass:
        expected = "empty mass of " + vessel + " " + Num(c.args[1].number) + " kg" + Tol(c);
        if (!exists) return Result(false, expected, NoVessel(vessel));
        return Result(Near(info.emptyMass, c.args[1].number, c.tolerance), expected, Num(info.emptyMass) + " kg");
    case Op::ExpectGround: {
        const bool want = c.args[1].text == "yes";
        expected = vessel + (want ? " in ground contact" : " off the ground");
        if (!exists) return Result(false, expected, NoVessel(vessel));
        return Result(info.groundContact == want, expected, info.groundContact ? "in ground contact" : "off the ground");
    }
    case Op::ExpectAttach:
        // The expected text is shorter here because CheckAttach, which writes the full one, needs
        // the vessel's data.
        if (!exists) return Result(false, c.args[1].text + " attachment point of " + vessel, NoVessel(vessel));
        return CheckAttach(c, info);
    // Reached when CheckExpectation sends an op here that has no case above, so the two lists have
    // to be kept in step.
    default:
        return Result(false, c.name, "an expectation the runner does not check");
    }
}

ExpectResult CheckRelative(const Command& c, RunContext& ctx) {
    const std::string& vessel = c.args[0].text;
    const std::string& other = c.args[1].text;
    const sim::Vec3 want = VecArgs(c, 2);
    const bool offset = c.op == Op::ExpectOffset;
    const std::string expected = (offset ? "offset of " : "velocity of ") + vessel + " relative to " + other + " " +
                                 Vec(want) + Tol(c);
    // Both names are checked beforehand so that the message can say which vessel is missing; a
    // failure of the call below then has another cause.
    for (const std::string* name : {&vessel, &other}) {
        if (!ctx.sim.Exists(*name)) return Result(false, expected, NoVessel(*name));
    }
    sim::Vec3 got;
    const bool ok = offset ? ctx.sim.Offset(vessel, other, got) : ctx.sim.RelativeVelocity(vessel, other, got);
    if (!ok) return Result(false, expected, "the host could not tell");
    return Result(NearVec(got, want, c.tolerance), expected, Vec(got));
}

}  // namespace

ExpectResult CheckExpectation(const Command& c, RunContext& ctx) {
    sim::Simulation& sim = ctx.sim;
    const std::vector<Arg>& a = c.args;
    switch (c.op) {
    case Op::ExpectHud: {
        const std::string text = sim.LastHudText();
        // An expected empty text asks for no message at all, and both texts are worded to match.
        return Result(text == a[0].text, a[0].text.empty() ? "no HUD message" : "HUD message " + Quote(a[0].text),
                      text.empty() ? "no HUD message" : Quote(text));
    }
    case Op::ExpectHudAt: {
        int x = 0, y = 0;
        const std::string expected = "HUD message at (" + a[0].text + ", " + a[1].text + ")";
        // Without a message there is no position to compare, so this fails even for (0, 0).
        if (!sim.LastHudPosition(x, y)) return Result(false, expected, "no HUD message drawn");
        return Result(Near(x, a[0].number, c.tolerance) && Near(y, a[1].number, c.tolerance), expected,
                      "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    }
    case Op::ExpectDebug: {
        const std::string line = sim.DebugLine();
        return Result(line == a[0].text, "debug line " + Quote(a[0].text), Quote(line));
    }
    case Op::ExpectDebugStarts: {
        const std::string line = sim.DebugLine();
        // compare clips the range to the line's length, so a line shorter than the wanted start is
        // unequal and fails without an exception.
        return Result(line.compare(0, a[0].text.size(), a[0].text) == 0,
                      "debug line starting with " + Quote(a[0].text), Quote(line));
    }
    case Op::ExpectLine:
    case Op::ExpectNoLine:
    case Op::ExpectLines:
        return CheckLines(c, ctx);
    case Op::ExpectVessel: {
        sim::VesselInfo info;
        const std::string expected = "vessel " + a[0].text + (a.size() > 1 ? " of class " + a[1].text : "");
        if (!sim.Info(a[0].text, info)) return Result(false, expected, NoVessel(a[0].text));
        // The class is an optional second argument; without it, it is enough that the vessel
        // exists.
        return Result(a.size() < 2 || info.className == a[1].text, expected,
                      "vessel " + a[0].text + " of class " + info.className);
    }
    case Op::ExpectNoVessel:
        return Result(!sim.Exists(a[0].text), NoVessel(a[0].text), "vessel " + a[0].text);
    case Op::ExpectVessels: {
        const std::vector<std::string> names = sim.VesselNames();
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
        return Result(static_cast<long>(names.size()) == a[0].integer, std::to_string(a[0].integer) + " vessels",
                      std::to_string(names.size()) + " (" + list + ")");
    }
    case Op::ExpectFocus: {
        const std::string focus = sim.Focus();
        return Result(focus == a[0].text, "focus on " + a[0].text, focus.empty() ? "no focus" : "focus on " + focus);
    }
    case Op::ExpectAnim:
    case Op::ExpectMesh:
    case Op::ExpectThruster:
    case Op::ExpectPropellant:
    case Op::ExpectEmptyMass:
    case Op::ExpectAttach:
    case Op::ExpectGround:
        return CheckVesselState(c, ctx);
    case Op::ExpectKeyResult:
        // lastKeyResult starts at 0, so without keyPressed an expected result of 0 would pass
        // before a key was pressed.
        return Result(ctx.keyPressed && ctx.lastKeyResult == a[0].integer, "key result " + a[0].text,
                      ctx.keyPressed ? std::to_string(ctx.lastKeyResult) : "no key pressed yet");
    case Op::ExpectInputBox: {
        const std::string title = sim.InputBoxTitle();
        return Result(title == a[0].text, a[0].text.empty() ? "no input box" : "input box " + Quote(a[0].text),
                      title.empty() ? "no input box" : "input box " + Quote(title));
    }
    case Op::ExpectFile: {
        std::error_code ec;
        // Unlike the record check, this accepts a folder as existing.
        const bool exists = fs::exists(RootPath(a[0].text), ec);
        return Result(exists == (a[1].text == "exists"), a[0].text + " " + a[1].text,
                      a[0].text + (exists ? " exists" : " absent"));
    }
    case Op::ExpectOffset:
    case Op::ExpectVelocity:
        return CheckRelative(c, ctx);
    case Op::ExpectRecord:
        return CheckRecord(c);
    case Op::ExpectValue: {
        double value = 0;
        std::string why;
        const std::string expected = a[1].text + "(" + a[0].text + ") = " + Num(a[2].number) + Tol(c);
        // The script's arguments give the vessel first and the quantity second, while
        // QuantityValue takes them the other way round. A quantity without a value now fails the
        // expectation, with its message as the found text.
        if (!QuantityValue(sim, a[1].text, a[0].text, value, why)) return Result(false, expected, why);
        return Result(Near(value, a[2].number, c.tolerance), expected, Num(value));
    }
    // The actions are listed one by one instead of under a default, so that compilers which warn
    // about unhandled enum values point here when an op is added.
    case Op::Dt:
    case Op::Step:
    case Op::Run:
    case Op::Focus:
    case Op::Key:
    case Op::Input:
    case Op::Escape:
    case Op::Thrust:
    case Op::Thruster:
    case Op::Spawn:
    case Op::Place:
    case Op::Move:
    case Op::Velocity:
    case Op::Spin:
    case Op::Dock:
    case Op::Undock:
    case Op::Delete:
    case Op::Save:
    case Op::FileWrite:
    case Op::FileRemove:
    case Op::FileMkdir:
    case Op::Until:
        break;
    }
    return Result(false, c.name, "an action, not an expectation");
}

}  // namespace app
