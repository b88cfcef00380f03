
/*
 * Counts the crew found in a running simulation and compares them with the crew that should exist.
 * TakeCensus sorts the listed vessels by class and name prefix: a craft is counted from the crew
 * lines it would save, a crew or transfer vessel as the member the caller's Origins holds for it.
 * Sightings and faults gather in one Census, which CheckConserved matches against the expected
 * crew by identity key. Origins must be brought up to date before a census, or a new vessel is
 * faulted as having appeared without cause.
 */
#include <cmath>
#include <sstream>

#include "CrewCensus.h"
#include "korvan/CrewHandover.h"

namespace conservation {

const char* const kEvaRecordPath = "config/UMmutmp.cfg";
const char* const kTransferRecordPath = "config/UMmutmpT.cfg";

namespace {

const char* const kCrewVesselPrefix = "UMmu_";
// Differs from the crew-vessel prefix in its fifth character, so a crew vessel whose member's name
// starts with T ("UMmu_T...") is not taken for a transfer.
const char* const kTransferPrefix = "UMmuT";
const char* const kMemberPointId = "U-Mm";
const double kMassTolerance = 1e-6;  // kg

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool ParseWholeNumber(const std::string& text, int& value) {
    // Nine digits at most keep the value within a 32-bit int (999,999,999); signs and blanks fail
    // the digit test below. On a bad character value is left partly built: "12x" returns false
    // with 12 in it.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

std::string Underscored(std::string text) {
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

// The member's data a crew or transfer vessel carries in its last parent
// attachment point, once that point is there (a crew vessel shows it later).
void CheckMemberPoint(const sim::VesselInfo& info, const Member& member, std::vector<std::string>& faults) {
    const sim::AttachmentInfo* last = nullptr;
    for (const sim::AttachmentInfo& a : info.attachments)
        if (a.toParent) last = &a;
    // A point that is not there yet is no fault; the member is still counted from Origins.
    if (!last || last->id != kMemberPointId) return;
    // Age, pulse and weight travel as the point's x, y and z. Exact comparison works because a
    // double holds these small whole numbers without rounding.
    if (last->pos.x != member.age || last->pos.y != member.pulse || last->pos.z != member.weight) {
        std::ostringstream out;
        out << info.name << " was created for " << member.Describe() << " but its \"U-Mm\" point carries age "
            << last->pos.x << ", pulse " << last->pos.y << ", weight " << last->pos.z;
        faults.push_back(out.str());
    }
}

void CountCrewAboard(sim::Simulation& simulation, const sim::VesselInfo& info, Census& census) {
    std::vector<std::pair<std::string, std::string>> lines;
    if (!simulation.SavedLines(info.name, lines)) {
        census.faults.push_back("cannot read the saved lines of " + info.name);
        // With no sightings from this craft, its crew will also be reported as lost by
        // CheckConserved.
        return;
    }
    double crewWeight = 0;
    for (const auto& line : lines) {
        if (line.first != "UMMUCREW") continue;
        Sighting seen;
        if (!ParseCrewLine(line.second, seen.member)) {
            census.faults.push_back(info.name + " saves an unreadable crew line \"" + line.second + "\"");
            // The unreadable member's weight is left out of the sum, so the mass check below may
            // add a second fault for the same line.
            continue;
        }
        seen.place = "aboard " + info.name;
        seen.aboard = true;
        crewWeight += seen.member.weight;
        census.sightings.push_back(seen);
    }
    if (std::fabs(info.emptyMass - (kCraftEmptyMass + crewWeight)) > kMassTolerance) {
        std::ostringstream out;
        // The default six digits would print 8082.001 as 8082 and hide the very difference being
        // reported.
        out.precision(12);
        out << info.name << " has empty mass " << info.emptyMass << " kg, but 8000 kg + its crew's "
            << crewWeight << " kg = " << kCraftEmptyMass + crewWeight << " kg";
        census.faults.push_back(out.str());
    }
}

// A transfer vessel carries the member it was created for until its
// receiver takes the member in, whether or not the hand-over file is still
// there (the module keeps what it wrote) and whether or not the receiver
// still exists (the member then waits in it).
void CountTransfer(const sim::VesselInfo& info, const Origins& origins, Census& census) {
    auto origin = origins.transfers.find(info.name);
    if (origin == origins.transfers.end()) {
        census.faults.push_back("transfer vessel " + info.name + " appeared without a transfer");
        return;
    }
    const Member& member = origin->second;
    Sighting seen;
    seen.member = member;
    CheckMemberPoint(info, member, census.faults);
    seen.place = "on its way in " + info.name;
    census.sightings.push_back(seen);
}

void CountCrewVessel(const sim::VesselInfo& info, const Origins& origins, Census& census) {
    auto origin = origins.crewVessels.find(info.name);
    if (origin == origins.crewVessels.end()) {
        census.faults.push_back("crew vessel " + info.name + " appeared without anyone leaving");
        return;
    }
    const Member& member = origin->second;
    std::string expected = CrewVesselName(member);
    int suffix = 0;
    // Digits may follow the expected name: for "UMmu_Capt-Ann", "UMmu_Capt-Ann2" passes and
    // "UMmu_Capt-Anna" does not. The prefix test must come first, since substr throws when the
    // name is shorter than expected.
    bool named = StartsWith(info.name, expected.c_str()) &&
                 (info.name.size() == expected.size() || ParseWholeNumber(info.name.substr(expected.size()), suffix));
    if (!named)
        census.faults.push_back("crew vessel " + info.name + " carries " + member.Describe() + " and should be named " +
                                expected);
    // A misnamed vessel still counts as a sighting, so its member is not reported lost as well.
    Sighting seen;
    seen.member = member;
    CheckMemberPoint(info, member, census.faults);
    seen.place = "in space as " + info.name;
    census.sightings.push_back(seen);
}

}  // namespace

std::string Member::Key() const { return KeyAnyPulse() + '/' + std::to_string(pulse); }

std::string Member::KeyAnyPulse() const {
    // Function and name are joined by the same '-' that may occur inside them, so "A-B" with "Ann"
    // and "A" with "B-Ann" give one key, wherever a reader split the text.
    return function + '-' + name + '/' + std::to_string(age) + '/' + std::to_string(weight);
}

std::string Member::Describe() const {
    std::ostringstream out;
    out << (function.empty() ? "" : function + "-") << name << " (age " << age << ", pulse " << pulse << ", "
        << weight << " kg)";
    return out.str();
}

bool ParseCrewLine(const std::string& text, Member& member) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, '-')) parts.push_back(part);
    // getline yields no empty field after a final '-'. Without this, "Capt-Ann-30-70-60-" would
    // pass as five parts; with it there are six and the line is refused.
    if (!text.empty() && text.back() == '-') parts.push_back("");
    if (parts.size() != 5) return false;
    member.function = parts[0];
    member.name = parts[1];
    for (char& c : member.name)
        if (c == '_') c = ' ';
    // On false, member may already hold the function, the name and some of the numbers, so callers
    // must discard it.
    return ParseWholeNumber(parts[2], member.age) && ParseWholeNumber(parts[3], member.pulse) &&
           ParseWholeNumber(parts[4], member.weight);
}

bool ReadHandoverRecord(const std::string& path, Member& member) {
    sim::HandoverFields record;
    if (!sim::ReadHandoverRecordFile(path.c_str(), record)) return false;
    // A name that fills its whole field has lost its terminator: not a record the module writes.
    if (record.name.size() >= sim::kHandoverTextSize) return false;
    const std::string& name = record.name;
    if (!StartsWith(name, kCrewVesselPrefix)) return false;
    std::string text = name.substr(std::char_traits<char>::length(kCrewVesselPrefix));
    // The first dash ends the function code: "Capt-Ann" gives "Capt" and "Ann", while "Ann" alone
    // gives an empty function.
    size_t dash = text.find('-');
    member.function = dash == std::string::npos ? "" : text.substr(0, dash);
    member.name = dash == std::string::npos ? text : text.substr(dash + 1);
    member.age = record.age;
    member.weight = record.weight;
    member.pulse = record.pulse;
    return true;
}

std::string CrewVesselName(const Member& member) {
    return kCrewVesselPrefix + Underscored(member.function.empty() ? member.name : member.function + "-" + member.name);
}

Census TakeCensus(sim::Simulation& simulation, const Origins& origins) {
    Census census;
    for (const std::string& name : simulation.VesselNames()) {
        sim::VesselInfo info;
        if (!simulation.Info(name, info)) {
            census.faults.push_back("no information on listed vessel " + name);
            continue;
        }
        // Transfer and crew vessels share the class "UMmu", so the prefix test has to come before
        // the plain class test. Vessels of other classes are ignored.
        if (info.className == "KORVAN3")
            CountCrewAboard(simulation, info, census);
        else if (info.className == "UMmu" && StartsWith(name, kTransferPrefix))
            CountTransfer(info, origins, census);
        else if (info.className == "UMmu")
            CountCrewVessel(info, origins, census);
    }
    return census;
}

std::string CheckConserved(const Census& census, const std::vector<Member>& crew) {
    std::ostringstream problems;
    for (const std::string& fault : census.faults) problems << "  " << fault << '\n';
    // Members may share every detail (same name, code, age and weight): each
    // must then be seen as often as there are of them.
    std::map<std::string, int> seen, expected;
    // Points into crew, which outlives the map. Members with equal keys overwrite each other
    // harmlessly, as their descriptions read the same.
    std::map<std::string, const Member*> known;
    // The key includes the pulse, so a member seen with a wrong pulse shows up twice: as lost, and
    // as a stranger to the crew.
    for (const Sighting& s : census.sightings) ++seen[s.member.Key()];
    for (const Member& m : crew) {
        ++expected[m.Key()];
        known[m.Key()] = &m;
    }
    for (const auto& entry : expected) {
        // Indexing adds a zero for a key that was not seen. With two identical members expected,
        // one sighting is reported as a loss and three as too many places.
        const int count = seen[entry.first];
        const Member& m = *known[entry.first];
        if (count < entry.second) problems << "  " << m.Describe() << " is nowhere: lost\n";
        if (count > entry.second)
            problems << "  " << m.Describe() << " is in " << count << " places (" << entry.second << " such members)\n";
    }
    for (const Sighting& s : census.sightings)
        if (!known.count(s.member.Key()))
            problems << "  " << s.member.Describe() << " " << s.place << " is not a member of the crew\n";
    if (problems.str().empty()) return "";
    std::ostringstream out;
    out << problems.str() << "where everyone was seen:\n";
    for (const Sighting& s : census.sightings) out << "  " << s.member.Describe() << ", " << s.place << '\n';
    return out.str();
}

}  // namespace conservation
