
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Accuracy.h"
#include "Floor.h"
#include "run/Output.h"
#include "Workloads.h"
#include "Worlds.h"

extern "C" __attribute__((noipa)) void korvan_bench_region(void (*work)(void*), void* context) {
    work(context);
    asm volatile("" ::: "memory");
}

namespace bench {

namespace {

const int kFiguresVessels = 1000;
const int kTraceVessels = 100;
const int kLoadSmall = 100, kLoadLarge = 1000;
const int kLoadRepeats = 7;  // loads per size for the wall-clock figure
const int kPerVesselSmall = 10;
const int kLoneOrbitFrames = 20000;  // 400 s of flight at the default step
const double kLongStep = 1000;       // s
const int kLongStepFrames = 864;     // ten days of flight at that step

void StepOnce(void* s) { static_cast<sim::Simulation*>(s)->Step(); }

struct Traced {
    sim::Simulation* sim;
    app::Output* output;
};
void StepTraced(void* t) {
    Traced* traced = static_cast<Traced*>(t);
    traced->sim->Step();
    traced->output->Trace(*traced->sim);
}

struct Loading {
    std::string text;
    std::unique_ptr<sim::Simulation> sim;
};
void LoadOnce(void* l) {
    Loading* loading = static_cast<Loading*>(l);
    sim::Error err;
    if (!loading->sim->LoadScenarioText(loading->text, "bench.scn", err)) {
        std::fprintf(stderr, "korvan-bench: %s\n", err.message.c_str());
        std::exit(2);
    }
}

struct Saving {
    sim::Simulation* sim;
    size_t bytes = 0;
};
void SaveOnce(void* s) {
    Saving* saving = static_cast<Saving*>(s);
    saving->bytes += saving->sim->SaveScenarioText().size();
}

int Usage() {
    std::fprintf(stderr,
                 "usage: korvan-bench --probe frames N FRAMES | lone FRAMES | long STEP FRAMES | floor N FRAMES |\n"
                 "       orbit-plain N FRAMES | warp N FRAMES | scan plain|crew COUNT FRAMES |\n"
                 "                            load N | save N | save-orbit N | trace N FRAMES | orbit N FRAMES [twobody] |\n"
                 "       accuracy STEP...\n"
                 "       korvan-bench --figures\n"
                 "       korvan-bench [Google Benchmark options]\n");
    return 2;
}

int Number(const char* text) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (!end || *end || n < 0 || n > 1000000) {
        std::fprintf(stderr, "korvan-bench: not a count: %s\n", text);
        std::exit(2);
    }
    return static_cast<int>(n);
}

std::unique_ptr<sim::Simulation> Settled(const std::string& scenario) {
    auto s = Load(scenario);
    Settle(*s);
    return s;
}

// Wall-clock seconds of each call of work.
std::vector<double> Timed(int times, void (*work)(void*), void* context) {
    std::vector<double> seconds;
    seconds.reserve(static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) {
        auto start = std::chrono::steady_clock::now();
        work(context);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Percentile99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t rank = (v.size() * 99 + 99) / 100;  // nearest rank
    return v[rank - 1];
}

double Sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

// Allocations in the measured frames of the mix, with or without the
// runner's event writer attached.
long FrameAllocations(bool events) {
    auto s = Settled(MixScenario(MixOf(kFiguresVessels)));
    app::Output output(true);
    std::string error;
    if (events) {
        if (!output.OpenEvents("/dev/null", error)) {
            std::fprintf(stderr, "korvan-bench: %s\n", error.c_str());
            std::exit(2);
        }
        s->SetEventSink([&output](const sim::Event& e) { output.Event(e); });
    }
    long before = Allocations();
    CountAllocations(true);
    for (int i = 0; i < kMeasuredFrames; ++i) s->Step();
    CountAllocations(false);
    return Allocations() - before;
}

}  // namespace

int RunProbe(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string what = argv[2];
    if (what == "frames" && argc == 5) {
        auto s = Settled(MixScenario(MixOf(Number(argv[3]))));
        for (int i = Number(argv[4]); i > 0; --i) korvan_bench_region(StepOnce, s.get());
        return 0;
    }
    if (what == "orbit" && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "twobody") == 0))) {
        sim::Options options;
        options.twoBodyOnly = argc == 6;
        auto s = Load(OrbitScenario(MixOf(Number(argv[3]))), options);
        Settle(*s);
        for (int i = Number(argv[4]); i > 0; --i) korvan_bench_region(StepOnce, s.get());
        return 0;
    }
    if (what == "floor" && argc == 5) {
        void* floor = MakeFloorWorld(Number(argv[3]), 0.02);
        for (int i = Number(argv[4]); i > 0; --i) korvan_bench_region(FloorStep, floor);
        return 0;
    }
    if (what == "orbit-plain" && argc == 5) {
        Mix mix;
        mix.plain = Number(argv[3]);
        auto s = Load(OrbitScenario(mix));
        Settle(*s);
        for (int i = Number(argv[4]); i > 0; --i) korvan_bench_region(StepOnce, s.get());
        return 0;
    }
    if (what == "warp" && argc == 5) {
        // The mix in orbit at x100,000 and 50 frames a second: 2,000 s frames.
        auto s = Load(OrbitScenario(MixOf(Number(argv[3]))));
        Settle(*s);
        s->SetDt(2000);
        // Keeping up means the frames that follow one another at that step:
        // the first one after the change starts each vessel's sub-steps from
        // a guess (no polynomial to carry on from the short steps before),
        // as it does once per change of time acceleration, not every frame.
        s->Step();
        for (int i = Number(argv[4]); i > 0; --i) korvan_bench_region(StepOnce, s.get());
        return 0;
    }
    if (what == "long" && argc == 5) {
        // A lone craft in low Earth orbit at frames of STEP seconds.
        auto s = Load(OrbitScenario(MixOf(1)));
        Settle(*s);
        s->SetDt(std::atof(argv[3]));
        for (int i = Number(argv[4]); i > 0; --i) korvan_bench_region(StepOnce, s.get());
        return 0;
    }
    if (what == "accuracy" && argc >= 4) {
        // The accuracy table at the given frame steps alone.
        std::vector<double> steps;
        for (int i = 3; i < argc; ++i) {
            char* end = nullptr;
            const double step = std::strtod(argv[i], &end);
            if (end == argv[i] || *end != 0 || !(step > 0)) return Usage();
            steps.push_back(step);
        }
        return PrintLeoDayErrors(steps.data(), static_cast<int>(steps.size())) ? 0 : 1;
    }
    if (what == "lone" && argc == 4) {
        auto s = Settled(MixScenario(MixOf(1)));
        for (int i = Number(argv[3]); i > 0; --i) korvan_bench_region(StepOnce, s.get());
        return 0;
    }
    if (what == "scan" && argc == 6) {
        const std::string kind = argv[3];
        Mix mix;
        mix.craft = 1;
        if (kind == "plain") {
            mix.plain = Number(argv[4]);
        } else if (kind == "crew") {
            mix.crew = Number(argv[4]);
        } else {
            return Usage();
        }
        auto s = Settled(MixScenario(mix));
        for (int i = Number(argv[5]); i > 0; --i) korvan_bench_region(StepOnce, s.get());
        return 0;
    }
    if (what == "load" && argc == 4) {
        EnterWorkingFolder();
        Loading loading;
        loading.text = CraftScenario(Number(argv[3]));
        loading.sim = std::make_unique<sim::Simulation>(sim::Options());
        korvan_bench_region(LoadOnce, &loading);
        return 0;
    }
    if (what == "save" && argc == 4) {
        auto s = Load(CraftScenario(Number(argv[3])));
        Saving saving{s.get()};
        korvan_bench_region(SaveOnce, &saving);
        return saving.bytes > 0 ? 0 : 1;
    }
    if (what == "save-orbit" && argc == 4) {
        // The craft of the save probe in low Earth orbit instead of landed.
        Mix mix;
        mix.craft = Number(argv[3]);
        mix.crewAboard = 5;  // a full cabin, as in the save probe
        auto s = Load(OrbitScenario(mix));
        Saving saving{s.get()};
        korvan_bench_region(SaveOnce, &saving);
        return saving.bytes > 0 ? 0 : 1;
    }
    if (what == "trace" && argc == 5) {
        auto s = Settled(MixScenario(MixOf(Number(argv[3]))));
        app::Output output(true);
        std::string error;
        if (!output.OpenTrace("/dev/null", error)) {
            std::fprintf(stderr, "korvan-bench: %s\n", error.c_str());
            return 2;
        }
        Traced traced{s.get(), &output};
        for (int i = Number(argv[4]); i > 0; --i) korvan_bench_region(StepTraced, &traced);
        return 0;
    }
    return Usage();
}

int RunFigures() {
    std::printf("allocs_per_frame: %g\n", static_cast<double>(FrameAllocations(false)) / kMeasuredFrames);
    std::printf("allocs_per_frame_events: %g\n", static_cast<double>(FrameAllocations(true)) / kMeasuredFrames);

    // Wall-clock figures, for machines without valgrind.
    auto frameTimes = [](int vessels) {
        auto s = Settled(MixScenario(MixOf(vessels)));
        return Timed(kMeasuredFrames, StepOnce, s.get());
    };
    const std::vector<double> large = frameTimes(kFiguresVessels);
    const std::vector<double> small = frameTimes(kPerVesselSmall);
    std::printf("wall_frame_per_vessel_1000_over_10: %.3g\n",
                (Sum(large) / kFiguresVessels) / (Sum(small) / kPerVesselSmall));
    std::printf("wall_frame_p99_over_median_1000: %.3g\n", Percentile99(large) / Median(large));

    // One load is a single short interval: the first one also pays for
    // loading the module and touching fresh memory, so each size is loaded
    // a few times into a fresh world and the median stands.
    auto loadTime = [](int craft) {
        EnterWorkingFolder();
        const std::string text = CraftScenario(craft);
        std::vector<double> times;
        for (int i = 0; i < kLoadRepeats; ++i) {
            Loading loading;
            loading.text = text;
            loading.sim = std::make_unique<sim::Simulation>(sim::Options());
            times.push_back(Sum(Timed(1, LoadOnce, &loading)));
        }
        return Median(times);
    };
    std::printf("wall_load_1000_over_100: %.3g\n", loadTime(kLoadLarge) / loadTime(kLoadSmall));

    auto s = Settled(MixScenario(MixOf(kTraceVessels)));
    const double plain = Median(Timed(kMeasuredFrames, StepOnce, s.get()));
    app::Output output(true);
    std::string error;
    if (!output.OpenTrace("/dev/null", error)) return 2;
    Traced traced{s.get(), &output};
    const double withTrace = Median(Timed(kMeasuredFrames, StepTraced, &traced));
    std::printf("wall_trace_over_plain_100: %.3g\n", withTrace / plain);

    // Simulated seconds a lone craft in low Earth orbit, every force on,
    // flies per second of processor time: what the highest time
    // acceleration can ask of one processor.
    auto lone = Load(OrbitScenario(MixOf(1)));
    Settle(*lone);
    const std::clock_t start = std::clock();
    for (int i = 0; i < kLoneOrbitFrames; ++i) lone->Step();
    const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf("sim_seconds_per_cpu_second_lone_orbit: %.0f\n", kLoneOrbitFrames * lone->Dt() / cpu);

    // The same craft in frames of 1,000 s (x50,000 at 50 frames a second),
    // over a day.
    auto longStep = Load(OrbitScenario(MixOf(1)));
    Settle(*longStep);
    longStep->SetDt(kLongStep);
    const std::clock_t longStart = std::clock();
    for (int i = 0; i < kLongStepFrames; ++i) longStep->Step();
    const double longCpu = static_cast<double>(std::clock() - longStart) / CLOCKS_PER_SEC;
    std::printf("sim_seconds_per_cpu_second_lone_orbit_long_step: %.0f\n", kLongStepFrames * kLongStep / longCpu);
    PrintLeoDayErrors();
    return 0;
}

}  // namespace bench
