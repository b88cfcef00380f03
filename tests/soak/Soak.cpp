// A long random session: two KORVAN3 craft and a station, driven by a random
// but valid sequence of operations (keys with modifiers, thrust, frames,
// input-box answers, EVAs and transfers, docking and undocking, crew vessels
// coming back aboard or walking off, saving and reloading). After every reload the saved scenario must
// load and save again to the same state. Under the sanitizer build any
// memory error, undefined behaviour or leak ends the run.
//   korvan_soak [OPERATIONS] [SEED]      (defaults: 10000 operations, seed 1)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CrewModuleReset.h"
#include "korvan/Simulation.h"
#include "ModuleEntry.h"
#include "OrbiterAPI.h"
#include "SavedState.h"
#include "TempFolder.h"

namespace {

const char* const kScenario =
    "GRAVITY 0\n"
    "BEGIN_SHIPS\n"
    "KV1:KORVAN3\n"
    "  STATUS Flying\n"
    "  RPOS 0 100 0\n"
    "  UMMUCREW Capt-Ann-30-70-70\n"
    "  UMMUCREW Sci-Ben-41-66-82\n"
    "  UMMUCREW Doc-Cleo-36-62-64\n"
    "END\n"
    "KV2:KORVAN3\n"
    "  STATUS Flying\n"
    "  RPOS 0 100 12\n"
    "  UMMUCREW Eng-Dee-50-60-90\n"
    "END\n"
    "ST:Station\n"
    "  RPOS 40 100 0\n"
    "END\n"
    "END_SHIPS\n";

const char* const kCraft[] = {"KV1", "KV2"};
const char* const kGroups[] = {"main", "retro", "hover", "pitchup", "pitchdown", "yawleft", "yawright",
                               "bankleft", "bankright", "right", "left", "up", "down", "forward", "back"};
// Answers to the add-crew boxes: names, ages and functions, valid or not.
const char* const kAnswers[] = {"Zed", "Amy Lee", "x", "30", "5", "101", "Capt", "Doc", "Pax", "Tech", "",
                                "A name far too long for the box to take in one go"};
const int kModifiers[] = {OAPI_KEY_LSHIFT, OAPI_KEY_RSHIFT, OAPI_KEY_LCONTROL, OAPI_KEY_RCONTROL};

// Most crew vessels walk away (are deleted) once there are this many.
const size_t kMaxVessels = 12;

class Session {
public:
    explicit Session(unsigned seed) : random_(seed) { Load(kScenario); }

    // What happened, for the summary: events by kind, frames, reloads.
    std::map<std::string, long> counts;

    // One random operation; false with a message when a promise broke.
    bool Operation(std::string& failure) {
        const int pick = Uniform(0, 99);
        if (!Act(pick, failure)) return false;
        // Whatever happened, every vessel is somewhere and moves somehow.
        for (const std::string& name : sim_->VesselNames()) {
            sim::VesselInfo info;
            if (!sim_->Info(name, info)) continue;
            for (const sim::Vec3& v : {info.pos, info.vel, info.angVel}) {
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
                    failure = name + "'s motion is not finite after operation kind " + std::to_string(pick) +
                              ":\n" + sim_->SaveScenarioText();
                    return false;
                }
            }
        }
        return true;
    }

private:
    bool Act(int pick, std::string& failure) {
        sim::Error err;
        if (pick < 35) {
            PressRandomKey();
        } else if (pick < 50) {
            Steps(Uniform(1, 20));
        } else if (pick < 58) {
            sim_->SetGroupLevel(Craft(), kGroups[Uniform(0, 14)], Uniform(0, 4) == 0 ? 0.0 : Uniform(0, 100) / 100.0,
                                err);
        } else if (pick < 63) {
            sim_->SetFocus(Craft(), err);
        } else if (pick < 67) {
            AnswerBox();
        } else if (pick < 70) {
            AddCrew(err);
        } else if (pick < 76) {
            Eva(err);
        } else if (pick < 81) {
            Transfer(err);
        } else if (pick < 85) {
            sim_->Undock("KV1", err);
        } else if (pick < 88) {
            Gather(err);
        } else if (pick < 92) {
            WalkBack(err);
        } else if (pick < 95) {
            WalkAway(err);
        } else {
            return SaveAndReload(failure);
        }
        return true;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) sim_->Step();
        counts["frames"] += n;
    }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    const char* Craft() { return kCraft[Uniform(0, 1)]; }

    // A reload is a new session of the simulator, which loads the module
    // afresh: its module-wide data (the crew ports handed out) starts over.
    void Load(const std::string& text) {
        sim_.reset();
        ResetCrewModule();
        sim_ = std::make_unique<sim::Simulation>(sim::Options());
        sim_->RegisterClass("KORVAN3", ovcInit, ovcExit);
        sim_->SetEventSink([this](const sim::Event& e) {
            ++counts[e.kind];
            if (e.kind == "created" && e.text == "UMmu") ++counts["crew-vessels"];
        });
        sim::Error err;
        if (!sim_->LoadScenarioText(text, "soak.scn", err)) {
            std::fprintf(stderr, "soak: the scenario does not load: %s\n%s\n", err.message.c_str(), text.c_str());
            std::exit(1);
        }
    }

    void PressRandomKey() {
        static const int kKeys[] = {OAPI_KEY_A, OAPI_KEY_B, OAPI_KEY_C, OAPI_KEY_D, OAPI_KEY_E, OAPI_KEY_F,
                                    OAPI_KEY_G, OAPI_KEY_H, OAPI_KEY_I, OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_L,
                                    OAPI_KEY_M, OAPI_KEY_N, OAPI_KEY_O, OAPI_KEY_P, OAPI_KEY_Q, OAPI_KEY_R,
                                    OAPI_KEY_S, OAPI_KEY_T, OAPI_KEY_U, OAPI_KEY_V, OAPI_KEY_W, OAPI_KEY_X,
                                    OAPI_KEY_Y, OAPI_KEY_Z, OAPI_KEY_0, OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_3,
                                    OAPI_KEY_4, OAPI_KEY_5, OAPI_KEY_6, OAPI_KEY_7, OAPI_KEY_8, OAPI_KEY_9};
        std::vector<int> modifiers;
        if (Uniform(0, 4) == 0) modifiers.push_back(kModifiers[Uniform(0, 3)]);
        int result = 0;
        sim::Error err;
        sim_->PressKey(kKeys[Uniform(0, static_cast<int>(sizeof kKeys / sizeof kKeys[0]) - 1)], modifiers, result,
                       err);
    }

    void AnswerBox() {
        sim::Error err;
        if (sim_->InputBoxTitle().empty()) {
            int result = 0;
            sim_->PressKey(OAPI_KEY_M, {}, result, err);  // the add-crew boxes
            return;
        }
        bool accepted = false;
        if (Uniform(0, 5) == 0) {
            sim_->EscapeInputBox(err);
        } else {
            sim_->AnswerInputBox(kAnswers[Uniform(0, static_cast<int>(sizeof kAnswers / sizeof kAnswers[0]) - 1)],
                                 accepted, err);
        }
    }

    // The add-crew boxes answered in full: a name, an age, a function.
    void AddCrew(sim::Error& err) {
        static const char* const kNames[] = {"Zed", "Amy Lee", "Bo", "Kim"};
        static const char* const kFunctions[] = {"Capt", "Sci", "Doc", "Tech", "Crew", "Pax", "Vip", "Sec"};
        if (!sim_->SetFocus(Craft(), err)) return;
        int result = 0;
        sim_->PressKey(OAPI_KEY_M, {}, result, err);
        const std::string answers[] = {kNames[Uniform(0, 3)], std::to_string(Uniform(5, 100)),
                                       kFunctions[Uniform(0, 7)]};
        for (const std::string& answer : answers) {
            Steps(1);
            bool accepted = false;
            sim_->AnswerInputBox(answer, accepted, err);
        }
        Steps(2);
    }

    // Selects a member and sends them out of the airlock (opened first).
    void Eva(sim::Error& err) {
        const char* craft = Craft();
        if (!sim_->SetFocus(craft, err)) return;
        int result = 0;
        if (Uniform(0, 3) == 0) sim_->PressKey(OAPI_KEY_D, {}, result, err);
        sim_->PressKey(Uniform(0, 1) ? OAPI_KEY_1 : OAPI_KEY_2, {}, result, err);
        sim_->PressKey(OAPI_KEY_E, {}, result, err);
    }

    // Docked, E sends the selected member across.
    void Transfer(sim::Error& err) {
        sim_->Dock("KV1", "KV2", err);
        Eva(err);
        Steps(60);
    }

    // Keeps the craft together and slow, so that docking and arrivals go on.
    void Gather(sim::Error& err) {
        for (const char* craft : kCraft) {
            sim_->SetVelocity(craft, sim::Vec3{}, err);
            sim_->SetAngularVelocity(craft, sim::Vec3{}, err);
            for (const char* group : kGroups) sim_->SetGroupLevel(craft, group, 0, err);
        }
        sim_->Move("KV1", sim::Vec3{0, 100, 0}, err);
        sim_->Move("KV2", sim::Vec3{0, 100, 12}, err);
    }

    // A crew vessel outside steps into a craft's airlock box, to be taken
    // back aboard by its next scan (when the door is open and a seat free).
    void WalkBack(sim::Error& err) {
        for (const std::string& name : sim_->VesselNames()) {
            sim::VesselInfo info;
            if (!sim_->Info(name, info) || info.className != "UMmu") continue;
            sim_->Place(name, Craft(), sim::Vec3{0, 1, 1}, err);
            Steps(40);
            return;
        }
    }

    // A crew vessel walks off (is deleted) now and then, and always when the
    // world gets crowded.
    void WalkAway(sim::Error& err) {
        std::vector<std::string> names = sim_->VesselNames();
        for (const std::string& name : names) {
            sim::VesselInfo info;
            if (!sim_->Info(name, info) || info.className != "UMmu") continue;
            if (names.size() > kMaxVessels || Uniform(0, 5) == 0) sim_->Delete(name, err);
        }
    }

    bool SaveAndReload(std::string& failure) {
        ++counts["reloads"];
        const std::string saved = sim_->SaveScenarioText();
        Load(saved);
        const std::string again = sim_->SaveScenarioText();
        std::string where;
        if (!SameStateAfterReload(saved, again, where)) {
            failure = "saving and loading changed the state at " + where + ":\n" + saved + "----\n" + again;
            return false;
        }
        return true;
    }

    std::mt19937 random_;
    std::unique_ptr<sim::Simulation> sim_;
};

}  // namespace

int main(int argc, char** argv) {
    const long operations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    if (operations <= 0) {
        std::fprintf(stderr, "usage: korvan_soak [OPERATIONS] [SEED]\n");
        return 2;
    }
    TempFolder folder("korvan-soak");
    sim::Error err;
    if (!sim::PrepareDefaultRoot(folder.Path(), err)) {
        std::fprintf(stderr, "soak: %s\n", err.message.c_str());
        return 2;
    }
    int status = 0;
    std::string summary;
    {
        Session session(seed);
        for (long i = 0; i < operations; ++i) {
            std::string failure;
            if (!session.Operation(failure)) {
                std::fprintf(stderr, "soak: seed %u, operation %ld: %s\n", seed, i + 1, failure.c_str());
                status = 1;
                break;
            }
        }
        for (const auto& count : session.counts) summary += " " + count.first + "=" + std::to_string(count.second);
    }
    if (status == 0) std::printf("soak: %ld operations, seed %u: no finding;%s\n", operations, seed, summary.c_str());
    return status;
}
