#include "CrewWorld.h"

#include <algorithm>
#include <climits>
#include <set>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "TempFolder.h"

namespace conservation {

namespace {

// The craft and who is aboard at the start: distinct names (some with
// blanks, one without a function code), ages and weights, all within what a
// hand-over carries unchanged (age up to 120, pulse up to 140).
struct CraftSetup {
    const char* name;
    double x, z;  // m, apart enough that their airlocks do not overlap
    std::vector<const char*> crewLines;
};
const std::vector<CraftSetup> kCraft = {
    {"KA", 0, 0, {"Capt-Ann-30-70-70", "Doc-Jean_Luc-45-65-82", "-Zed-52-80-95"}},
    {"KB", 40, 0, {"Eng-Boris-38-72-88", "Sci-Mira_Kay-27-60-61"}},
    {"KC", -40, 0, {"Pil-Olga-33-75-66", "Tech-Theo_Van_Dyk-41-68-77"}},
};
const double kSpaceAltitude = 100.0;  // m above the ground plane, in free space
const double kFrameStep = 0.02;       // s

// Where a walked-back crew vessel is put, in the craft's frame: inside the
// airlock box (x -1..1, y -1..3, z -2..4 m).
const sim::Vec3 kAirlockSpot = {0, 0.5, 1.0};

// A landed craft lifted this high hits the ground at about 7.7 m/s, far
// beyond the 3 m/s that kills the crew aboard; it lands within the frames.
const double kDropHeight = 3.0;  // m
const int kDropFrames = 60;

// Relative weights of the random actions (dropping a craft: landed runs only).
struct ActionWeight {
    int selectNext = 7, selectPrevious = 5, eva = 14, evaTogether = 4, eject = 5, door = 6, walkBack = 16,
        moveAway = 6, dockOrUndock = 6, run = 8, reload = 3, drop = 3, removeRecord = 3, addCrew = 3,
        doomedTransfer = 2, reloadWithTransfersWaiting = 3;
};

// Add-crew answers: names that some members already bear (members may then
// share every detail) and function codes holding the crew lines' separator.
const char* const kAddedNames[] = {"Ann", "Zed", "Nia", "Jean Luc"};
const char* const kAddedCodes[] = {"Sci-Fi", "-Doc", "c-d", "Capt", "Pax"};
const int kAddedWeight = 70;  // kg, what the add-crew sequence gives
const int kAddedPulse = 70;
const int kMaxDoomedReceivers = 3;  // each takes an airlock port
const char* const kAddonModulePath = "modules/UMmu.dll";

// The module-wide airlock port table holds 100 ports for as long as the
// module is loaded, and every craft created takes one. Count them per process
// so that a run never silently goes beyond it.
int craftCreatedInProcess = 0;
const int kPortTableSize = 100;

std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

CrewWorld::CrewWorld(const RunConfig& config) : config_(config), rng_(config.seed) {
    for (const CraftSetup& c : kCraft) {
        craft_.push_back(c.name);
        for (const char* line : c.crewLines) {
            Member m;
            ParseCrewLine(line, m);
            crew_.push_back(m);
        }
    }
    for (const std::string& line : KeptCrewLines()) {
        Member m;
        ParseCrewLine(line, m);
        crew_.push_back(m);
    }
}

// Crew lines beyond the first craft's seats, which it keeps and writes back.
std::vector<std::string> CrewWorld::KeptCrewLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < config_.keptLines; ++i)
        lines.push_back("Pax-Kept" + std::to_string(i) + "-" + std::to_string(20 + i % 60) + "-" +
                        std::to_string(60 + i % 40) + "-" + std::to_string(50 + i % 90));
    return lines;
}

CrewWorld::~CrewWorld() {
    if (simulation_) {
        simulation_->SetEventSink([](const sim::Event&) {});
        simulation_.reset();
    }
    if (!previousDir_.empty()) {
        // On failure nothing sensible is left to do; the folder below is
        // still removed.
        std::error_code ignored;
        std::filesystem::current_path(previousDir_, ignored);
    }
    if (!rootDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(rootDir_, ignored);
    }
}

std::string CrewWorld::ScenarioText() const {
    std::ostringstream out;
    out << "GRAVITY " << (config_.onGround ? "9.81" : "0") << "\nBEGIN_SHIPS\n";
    for (int i = 0; i < config_.fillerCraft; ++i) {
        out << "F" << i << ":KORVAN3\n  STATUS " << (config_.onGround ? "Landed" : "Flying") << "\n  RPOS "
            << 1000 + 30 * i << ' ' << (config_.onGround ? 1.2345 : kSpaceAltitude) << " 500\nEND\n";
    }
    for (const CraftSetup& c : kCraft) {
        out << c.name << ":KORVAN3\n";
        if (config_.onGround)
            out << "  STATUS Landed\n  RPOS " << c.x << " 1.2345 " << c.z << "\n  GEAR 1 1.0000\n";
        else
            out << "  STATUS Flying\n  RPOS " << c.x << ' ' << kSpaceAltitude << ' ' << c.z << "\n  RVEL 0 0 0\n";
        for (const char* line : c.crewLines) out << "  UMMUCREW " << line << '\n';
        if (&c == &kCraft.front())
            for (const std::string& line : KeptCrewLines()) out << "  UMMUCREW " << line << '\n';
        out << "END\n";
    }
    out << "END_SHIPS\n";
    return out.str();
}

void CrewWorld::OpenSimulation() {
    sim::Options options;
    options.modulesDir = KORVAN_MODULES_DIR;
    options.dt = kFrameStep;
    options.seed = config_.seed;
    simulation_ = std::make_unique<sim::Simulation>(options);
    simulation_->SetEventSink([this](const sim::Event& e) { OnEvent(e); });
}

bool CrewWorld::Start(std::string& error) {
    std::error_code ec;
    previousDir_ = std::filesystem::current_path(ec).string();
    if (ec) {
        error = "cannot read the current folder";
        return false;
    }
    rootDir_ = TempFolder::MakeUniqueFolder("korvan-conservation");
    if (rootDir_.empty()) {
        error = "cannot create a temporary folder";
        return false;
    }
    sim::Error err;
    if (!sim::PrepareDefaultRoot(rootDir_, err)) {
        error = "cannot lay out " + rootDir_ + ": " + err.message;
        return false;
    }
    std::filesystem::current_path(rootDir_, ec);
    if (ec) {
        error = "cannot enter " + rootDir_;
        return false;
    }
    if (craftCreatedInProcess + static_cast<int>(craft_.size()) >= kPortTableSize) {
        error = "this process has already created too many craft for the module's airlock port table";
        return false;
    }
    history_.push_back("0: load the scenario");
    craftCreatedInProcess += static_cast<int>(craft_.size());
    OpenSimulation();
    loading_ = true;
    bool loaded = simulation_->LoadScenarioText(ScenarioText(), "conservation.scn", err);
    loading_ = false;
    if (!loaded) {
        error = "the scenario was refused: " + err.message;
        return false;
    }
    RunFrames(5);
    for (const std::string& name : craft_) {
        sim::VesselInfo info;
        if (!simulation_->Info(name, info)) {
            error = "craft " + name + " of the scenario does not exist";
            return false;
        }
        homePositions_.push_back(info.pos);
    }
    return true;
}

void CrewWorld::OnEvent(const sim::Event& e) {
    std::string& line = history_.back();
    if (e.kind == "hud") line += " [" + e.vessel + " hud: " + e.text + "]";
    if (e.kind != "created" && e.kind != "deleted") return;
    line += " [" + e.kind + " " + e.vessel + "]";
    if (e.kind == "deleted") {
        if (origins_.crewVessels.erase(e.vessel) + origins_.transfers.erase(e.vessel) > 0)
            ++coverage_.crewVesselsTakenAboard;
        return;
    }
    if (e.text != "UMmu" || loading_) return;
    // The hand-over file was written just before the vessel was created:
    // it names the member the new vessel stands for.
    bool transfer = e.vessel.compare(0, 5, "UMmuT") == 0;
    const char* path = transfer ? kTransferRecordPath : kEvaRecordPath;
    Member member;
    if (!ReadHandoverRecord(path, member)) {
        Fail(e.vessel + " was created while " + path + " held no readable record");
        return;
    }
    line += " (" + member.Describe() + ")";
    if (member.pulse == 0) ++coverage_.deadMembersMoved;
    if (transfer) {
        origins_.transfers[e.vessel] = member;
        ++coverage_.transfersCreated;
    } else {
        origins_.crewVessels[e.vessel] = member;
        ++coverage_.crewVesselsCreated;
    }
}

int CrewWorld::Uniform(int lo, int hi) {
    return lo + static_cast<int>(rng_() % static_cast<uint32_t>(hi - lo + 1));
}

double CrewWorld::UniformReal(double lo, double hi) {
    return lo + (hi - lo) * (rng_() / 4294967296.0);
}

CrewWorld::Action CrewWorld::PickAction() {
    const ActionWeight w;
    const std::vector<std::pair<Action, int>> table = {
        {Action::SelectNext, w.selectNext},
        {Action::SelectPrevious, w.selectPrevious},
        {Action::Eva, w.eva},
        {Action::EvaTogether, w.evaTogether},
        {Action::Eject, w.eject},
        {Action::Door, w.door},
        {Action::WalkBack, w.walkBack},
        {Action::MoveAway, w.moveAway},
        {Action::DockOrUndock, w.dockOrUndock},
        {Action::Run, w.run},
        {Action::Reload, w.reload},
        {Action::Drop, config_.onGround ? w.drop : 0},
        {Action::RemoveRecord, w.removeRecord},
        {Action::AddCrew, w.addCrew},
        {Action::DoomedTransfer, w.doomedTransfer},
        {Action::ReloadWithTransfersWaiting, w.reloadWithTransfersWaiting},
    };
    int total = 0;
    for (const auto& entry : table) total += entry.second;
    int pick = Uniform(0, total - 1);
    for (const auto& entry : table) {
        if (pick < entry.second) return entry.first;
        pick -= entry.second;
    }
    return Action::Run;
}

std::vector<std::string> CrewWorld::CrewVesselNames() const {
    std::vector<std::string> names;
    for (const std::string& name : simulation_->VesselNames())
        if (origins_.crewVessels.count(name)) names.push_back(name);
    return names;
}

const std::string& CrewWorld::OtherCraft(const std::string& craft) {
    if (craft == dockedA_) return dockedB_;
    if (craft == dockedB_) return dockedA_;
    size_t i = 0;
    while (craft_[i] != craft) ++i;
    return craft_[(i + static_cast<size_t>(Uniform(1, static_cast<int>(craft_.size()) - 1))) % craft_.size()];
}

void CrewWorld::Step(int index) {
    history_.push_back(std::to_string(index) + ":");
    const std::string& craft = craft_[Uniform(0, static_cast<int>(craft_.size()) - 1)];
    switch (PickAction()) {
    case Action::SelectNext:
        PressKey(craft, OAPI_KEY_1, "1");
        break;
    case Action::SelectPrevious:
        PressKey(craft, OAPI_KEY_2, "2");
        break;
    case Action::Eva:
        PressKey(craft, OAPI_KEY_E, "E");
        break;
    case Action::EvaTogether: {
        // Two pilots press E in the same frame (two docked craft: a transfer each way).
        PressKey(craft, OAPI_KEY_E, "E");
        history_.back() += ";";
        PressKey(OtherCraft(craft), OAPI_KEY_E, "E");
        break;
    }
    case Action::Eject:
        PressKey(craft, OAPI_KEY_ESCAPE, "Esc");
        break;
    case Action::Door:
        PressKey(craft, OAPI_KEY_D, "D");
        break;
    case Action::WalkBack:
        WalkBack();
        return;
    case Action::MoveAway:
        MoveAway();
        break;
    case Action::DockOrUndock:
        DockOrUndock();
        break;
    case Action::Run:
        RunFrames(Uniform(10, 250));
        return;
    case Action::Reload:
        Reload();
        break;
    case Action::Drop:
        Drop(craft);
        return;
    case Action::RemoveRecord:
        RemoveRecord();
        break;
    case Action::AddCrew:
        AddCrew(craft);
        return;
    case Action::DoomedTransfer:
        DoomedTransfer(craft);
        break;
    case Action::ReloadWithTransfersWaiting:
        ReloadWithTransfersWaiting();
        break;
    }
    // Sometimes none: two pilots may act in the same frame.
    RunFrames(Uniform(0, 12));
}

void CrewWorld::PressKey(const std::string& craft, int key, const char* keyName) {
    sim::Error err;
    history_.back() += " focus " + craft + "; key " + keyName;
    if (!simulation_->SetFocus(craft, err)) {
        Fail("cannot focus " + craft + ": " + err.message);
        return;
    }
    int result = 0;
    if (!simulation_->PressKey(key, {}, result, err)) Fail(std::string("cannot press ") + keyName + ": " + err.message);
}

void CrewWorld::WalkBack() {
    std::vector<std::string> walkers = CrewVesselNames();
    if (walkers.empty()) {
        RunFrames(Uniform(1, 12));
        return;
    }
    const std::string& walker = walkers[Uniform(0, static_cast<int>(walkers.size()) - 1)];
    const std::string& craft = craft_[Uniform(0, static_cast<int>(craft_.size()) - 1)];
    history_.back() += " place " + walker + " " + craft + " " + Number(kAirlockSpot.x) + " " +
                       Number(kAirlockSpot.y) + " " + Number(kAirlockSpot.z);
    sim::Error err;
    if (!simulation_->Place(walker, craft, kAirlockSpot, err)) {
        Fail("cannot place " + walker + ": " + err.message);
        return;
    }
    RunFrames(Uniform(15, 200));
}

void CrewWorld::MoveAway() {
    std::vector<std::string> walkers = CrewVesselNames();
    if (walkers.empty()) return;
    const std::string& walker = walkers[Uniform(0, static_cast<int>(walkers.size()) - 1)];
    const std::string& craft = craft_[Uniform(0, static_cast<int>(craft_.size()) - 1)];
    sim::Vec3 spot;
    spot.x = (Uniform(0, 1) ? 1 : -1) * UniformReal(8, 30);
    spot.y = config_.onGround ? UniformReal(0, 3) : UniformReal(-20, 20);
    spot.z = (Uniform(0, 1) ? 1 : -1) * UniformReal(8, 30);
    history_.back() += " place " + walker + " " + craft + " " + Number(spot.x) + " " + Number(spot.y) + " " +
                       Number(spot.z);
    sim::Error err;
    if (!simulation_->Place(walker, craft, spot, err)) Fail("cannot place " + walker + ": " + err.message);
}

void CrewWorld::Undock() {
    if (dockedA_.empty()) return;
    sim::Error err;
    history_.back() += " undock " + dockedA_;
    if (!simulation_->Undock(dockedA_, err)) {
        Fail("cannot undock " + dockedA_ + ": " + err.message);
        return;
    }
    // Back to where it rested, so that the two airlocks part again.
    size_t b = 0;
    while (craft_[b] != dockedB_) ++b;
    const sim::Vec3& home = homePositions_[b];
    history_.back() += "; move " + dockedB_ + " " + Number(home.x) + " " + Number(home.y) + " " + Number(home.z);
    if (!simulation_->Move(dockedB_, home, err)) Fail("cannot move " + dockedB_ + ": " + err.message);
    dockedA_.clear();
    dockedB_.clear();
}

void CrewWorld::DockOrUndock() {
    sim::Error err;
    if (!dockedA_.empty()) {
        Undock();
        return;
    }
    int a = Uniform(0, static_cast<int>(craft_.size()) - 1);
    int b = (a + Uniform(1, static_cast<int>(craft_.size()) - 1)) % static_cast<int>(craft_.size());
    history_.back() += " dock " + craft_[a] + " " + craft_[b];
    if (!simulation_->Dock(craft_[a], craft_[b], err)) {
        Fail("cannot dock " + craft_[b] + " to " + craft_[a] + ": " + err.message);
        return;
    }
    dockedA_ = craft_[a];
    dockedB_ = craft_[b];
    ++coverage_.docks;
}

void CrewWorld::Drop(const std::string& craft) {
    if (craft == dockedA_ || craft == dockedB_) {
        RunFrames(Uniform(1, 12));
        return;
    }
    size_t i = 0;
    while (craft_[i] != craft) ++i;
    sim::Vec3 lifted = homePositions_[i];
    lifted.y += kDropHeight;
    history_.back() += " move " + craft + " " + Number(lifted.x) + " " + Number(lifted.y) + " " + Number(lifted.z);
    sim::Error err;
    if (!simulation_->Move(craft, lifted, err) || !simulation_->SetVelocity(craft, {0, 0, 0}, err)) {
        Fail("cannot lift " + craft + ": " + err.message);
        return;
    }
    const std::vector<std::string> before = CrewLinesOf(craft);
    RunFrames(kDropFrames);
    NoteKilled(craft, before);
}

// A crash landing kills everyone aboard: a member aboard the craft now seen
// with pulse 0 who was not dead aboard it before is dead from now on,
// wherever she goes. (Another member of the same name, age and weight may be
// dead elsewhere already.) Nobody aboard before the drop, kept as a line for
// want of a seat or not, is seen alive after it.
void CrewWorld::NoteKilled(const std::string& craft, const std::vector<std::string>& linesBefore) {
    std::multiset<std::string> deadBefore, aliveBefore;
    for (const std::string& line : linesBefore) {
        Member m;
        if (!ParseCrewLine(line, m)) continue;
        (m.pulse == 0 ? deadBefore : aliveBefore).insert(m.pulse == 0 ? m.Key() : m.KeyAnyPulse());
    }
    for (const std::string& line : CrewLinesOf(craft)) {
        Member seen;
        if (!ParseCrewLine(line, seen)) continue;
        if (seen.pulse != 0) {
            if (aliveBefore.count(seen.KeyAnyPulse()))
                Fail(seen.Describe() + " survived a crash landing aboard " + craft);
            continue;
        }
        auto dead = deadBefore.find(seen.Key());
        if (dead != deadBefore.end()) {
            deadBefore.erase(dead);
            continue;
        }
        for (Member& m : crew_) {
            if (m.pulse == 0 || m.KeyAnyPulse() != seen.KeyAnyPulse()) continue;
            history_.back() += " (killed: " + m.Describe() + ")";
            m.pulse = 0;
            break;
        }
    }
}

// The door of a craft's airlock as its "UMmu" point publishes it: 1 open,
// 0 shut, -1 without a point.
int CrewWorld::DoorOf(const std::string& craft) {
    sim::VesselInfo info;
    if (!simulation_->Info(craft, info)) return -1;
    for (const sim::AttachmentInfo& a : info.attachments)
        if (!a.toParent && a.id == "UMmu") return a.rot.x != 0 ? 1 : 0;
    return -1;
}

int CrewWorld::TransfersWaiting() const {
    int waiting = 0;
    for (const std::string& name : simulation_->VesselNames())
        if (origins_.transfers.count(name)) ++waiting;
    return waiting;
}

// A transfer that waits: the receiver's door shut right after the sender's
// E, before the receiver's next scan. The pair is undocked again.
bool CrewWorld::ShutTransfer(const std::string& sender, const std::string& receiver) {
    const std::string vessel = "UMmuT" + receiver;
    if (simulation_->Exists(vessel)) return false;
    if (CrewLinesOf(sender).empty()) AddCrew(sender);
    Undock();
    sim::Error err;
    history_.back() += " dock " + sender + " " + receiver + ";";
    if (!simulation_->Dock(sender, receiver, err)) {
        Fail("cannot dock " + receiver + " to " + sender + ": " + err.message);
        return false;
    }
    dockedA_ = sender;
    dockedB_ = receiver;
    ++coverage_.docks;
    for (const std::string& craft : {sender, receiver})
        if (DoorOf(craft) == 0) PressKey(craft, OAPI_KEY_D, "D");
    PressKey(sender, OAPI_KEY_E, "E");
    const bool waiting = simulation_->Exists(vessel);
    if (waiting) PressKey(receiver, OAPI_KEY_D, "D");
    Undock();
    return waiting;
}

// Two transfers (or more) wait when the scenario is saved and loaded again,
// by turns into the same root folder and a fresh one.
void CrewWorld::ReloadWithTransfersWaiting() {
    if (coverage_.reloads >= config_.maxReloads) {
        RunFrames(Uniform(1, 12));
        return;
    }
    // Without the crew add-on nobody is transferred: it comes back first.
    if (addonRemoved_) {
        Reload();
        return;
    }
    int waiting = TransfersWaiting();
    for (size_t r = 0; r < craft_.size() && waiting < 2; ++r) {
        for (size_t s = 0; s < craft_.size(); ++s) {
            if (s != r && ShutTransfer(craft_[s], craft_[r])) {
                ++waiting;
                break;
            }
        }
    }
    Reload(freshRootNext_ ? Root::kFresh : Root::kSame);
    freshRootNext_ = !freshRootNext_;
}

void CrewWorld::Reload(Root root) {
    if (coverage_.reloads >= config_.maxReloads) {
        RunFrames(Uniform(1, 12));
        return;
    }
    if (craftCreatedInProcess + static_cast<int>(craft_.size()) >= kPortTableSize) {
        Fail("a reload would create more craft in this process than the module's airlock port table holds");
        return;
    }
    history_.back() += " save and reload";
    craftCreatedInProcess += static_cast<int>(craft_.size());
    if (TransfersWaiting() >= 2) ++coverage_.reloadsWithTransfersWaiting;
    // Members killed in a crash landing (pulse 0 aboard) are not restored.
    Census before = TakeCensus(*simulation_, origins_);
    for (const Sighting& s : before.sightings) {
        if (!s.aboard || s.member.pulse != 0) continue;
        for (size_t i = 0; i < crew_.size(); ++i) {
            if (crew_[i].Key() != s.member.Key()) continue;
            history_.back() += " (killed, not restored: " + s.member.Describe() + ")";
            crew_.erase(crew_.begin() + static_cast<long>(i));
            break;
        }
    }
    std::string saved = simulation_->SaveScenarioText();
    simulation_->SetEventSink([](const sim::Event&) {});
    simulation_.reset();
    // Sometimes into a fresh root (no hand-over files left), sometimes with
    // the crew add-on's module file gone: no crew layer becomes ready, and
    // the crew lines must survive until the file is back at the next reload.
    std::error_code ignored;
    const bool fresh = root == Root::kRandom ? Uniform(0, 2) == 0 : root == Root::kFresh;
    if (fresh) {
        history_.back() += " (fresh root)";
        std::filesystem::remove(kEvaRecordPath, ignored);
        std::filesystem::remove(kTransferRecordPath, ignored);
    }
    if (addonRemoved_) {
        std::ofstream(kAddonModulePath) << "UMmu";
        addonRemoved_ = false;
        history_.back() += " (add-on back)";
    } else if (Uniform(0, 2) == 0) {
        std::filesystem::remove(kAddonModulePath, ignored);
        addonRemoved_ = true;
        ++coverage_.notReadyLoads;
        history_.back() += " (add-on missing)";
    }
    OpenSimulation();
    sim::Error err;
    loading_ = true;
    bool loaded = simulation_->LoadScenarioText(saved, "reload.scn", err);
    loading_ = false;
    if (!loaded) Fail("the saved scenario was refused: " + err.message + "\n" + saved);
    ++coverage_.reloads;
}

void CrewWorld::RemoveRecord() {
    const char* path = Uniform(0, 1) ? kTransferRecordPath : kEvaRecordPath;
    history_.back() += std::string(" remove ") + path;
    std::error_code ignored;
    if (std::filesystem::remove(path, ignored)) ++coverage_.recordsRemoved;
}

std::vector<std::string> CrewWorld::CrewLinesOf(const std::string& craft) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<std::string> crew;
    if (!simulation_->SavedLines(craft, lines)) Fail("cannot read the saved lines of " + craft);
    for (const auto& line : lines)
        if (line.first == "UMMUCREW") crew.push_back(line.second);
    return crew;
}

// A member added through the three input boxes: whatever the module makes of
// the function code, the new crew line must read back as the name and age
// typed, and the member must stay in exactly one place from then on.
void CrewWorld::AddCrew(const std::string& craft) {
    const std::string name = kAddedNames[Uniform(0, 3)];
    const std::string age = std::to_string(Uniform(20, 60));
    const std::string code = kAddedCodes[Uniform(0, 4)];
    history_.back() += " focus " + craft + "; key M; input \"" + name + "\", \"" + age + "\", \"" + code + "\"";
    const std::vector<std::string> beforeLines = CrewLinesOf(craft);
    std::multiset<std::string> before(beforeLines.begin(), beforeLines.end());
    PressKey(craft, OAPI_KEY_M, "M");
    sim::Error err;
    bool accepted = false;
    for (const std::string& answer : {name, age, code}) {
        simulation_->Step();
        if (simulation_->InputBoxTitle().empty() || !simulation_->AnswerInputBox(answer, accepted, err)) {
            Fail("the add-crew input box did not take \"" + answer + "\"");
            return;
        }
    }
    simulation_->Step();
    std::vector<std::string> after;
    for (const std::string& line : CrewLinesOf(craft)) {
        auto same = before.find(line);
        if (same != before.end()) {
            before.erase(same);
        } else {
            after.push_back(line);
        }
    }
    // Besides the new member, someone may have come aboard in those frames.
    // A member added under another name or age than typed would be seen by
    // the census as nobody of the crew.
    Member added;
    bool found = false;
    for (const std::string& line : after) {
        Member m;
        if (ParseCrewLine(line, m) && m.name == name && std::to_string(m.age) == age && m.weight == kAddedWeight &&
            m.pulse == kAddedPulse && !found) {
            added = m;
            found = true;
        }
    }
    if (!found) {
        history_.back() += " (not added)";
        RunFrames(Uniform(0, 12));
        return;
    }
    history_.back() += " (" + added.Describe() + ")";
    crew_.push_back(added);
    ++coverage_.membersAdded;
    RunFrames(Uniform(0, 12));
}

// A receiver docked for one transfer and deleted before its scan took the
// member in: the member waits in the transfer vessel, lost to nobody.
void CrewWorld::DoomedTransfer(const std::string& craft) {
    if (!dockedA_.empty() || doomed_ >= kMaxDoomedReceivers ||
        craftCreatedInProcess + static_cast<int>(craft_.size()) + 1 >= kPortTableSize) {
        RunFrames(Uniform(1, 12));
        return;
    }
    ++doomed_;
    ++craftCreatedInProcess;
    const std::string receiver = "KD" + std::to_string(doomed_);
    sim::VesselInfo info;
    sim::Error err;
    if (!simulation_->Info(craft, info) ||
        !simulation_->Spawn(receiver, "KORVAN3", {info.pos.x, info.pos.y + 60, info.pos.z}, err)) {
        Fail("cannot create " + receiver + ": " + err.message);
        return;
    }
    simulation_->Step();
    history_.back() += " spawn " + receiver + "; dock " + craft + " " + receiver;
    if (!simulation_->Dock(craft, receiver, err)) {
        Fail("cannot dock " + receiver + " to " + craft + ": " + err.message);
        return;
    }
    PressKey(craft, OAPI_KEY_E, "E");
    history_.back() += "; delete " + receiver;
    if (!simulation_->Delete(receiver, err)) {
        Fail("cannot delete " + receiver + ": " + err.message);
        return;
    }
    if (simulation_->Exists("UMmuT" + receiver)) ++coverage_.receiversDeleted;
}

void CrewWorld::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) simulation_->Step();
    history_.back() += " | step " + std::to_string(frames);
}

void CrewWorld::Fail(const std::string& what) {
    if (harnessError_.empty()) harnessError_ = what;
}

std::string CrewWorld::CheckConservation() {
    if (!harnessError_.empty()) return "  " + harnessError_ + "\n";
    return CheckConserved(TakeCensus(*simulation_, origins_), crew_);
}

std::string CrewWorld::Report(int step, const std::string& fault) const {
    std::ostringstream out;
    out << "seed " << config_.seed << (config_.onGround ? " (landed craft)" : " (free space)") << ", after step "
        << step << " of " << config_.steps << ":\n"
        << fault << "actions so far (" << kFrameStep
        << " s frames; \"place\" puts a vessel in another's frame; the same seed replays them):\n";
    for (const std::string& line : history_) out << "  " << line << '\n';
    return out.str();
}

}  // namespace conservation
