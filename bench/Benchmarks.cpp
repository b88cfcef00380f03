// Google Benchmark cases: every measurement runs in this process, on worlds
// built before the timed loop.
#include <benchmark/benchmark.h>

#include <cstring>

#include "run/Output.h"
#include "Workloads.h"
#include "Worlds.h"

namespace {

const int kScanPeriodFrames = 13;   // 0.25 s at the 0.02 s step, first frame past it
const int kScanNeighbours = 1000;

// One frame of the whole world; reports the cost per vessel-frame.
void BM_Frame(benchmark::State& state) {
    const int vessels = static_cast<int>(state.range(0));
    auto s = bench::Load(bench::MixScenario(bench::MixOf(vessels)));
    bench::Settle(*s);
    for (auto _ : state) s->Step();
    state.counters["per_vessel"] =
        benchmark::Counter(vessels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Heap allocations per frame of the 1,000-vessel world, with and without
// the runner's event writer (arg 1).
void BM_FrameAllocations(benchmark::State& state) {
    auto s = bench::Load(bench::MixScenario(bench::MixOf(1000)));
    bench::Settle(*s);
    app::Output output(true);
    std::string error;
    if (state.range(0) && output.OpenEvents("/dev/null", error))
        s->SetEventSink([&output](const sim::Event& e) { output.Event(e); });
    long allocations = 0;
    for (auto _ : state) {
        long before = bench::Allocations();
        bench::CountAllocations(true);
        s->Step();
        bench::CountAllocations(false);
        allocations += bench::Allocations() - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameAllocations)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The module's per-frame step of a lone craft, without the host's frame.
void BM_PostStepLoneCraft(benchmark::State& state) {
    auto s = bench::Load(bench::MixScenario(bench::MixOf(1)));
    bench::Settle(*s);
    VESSEL3* craft = bench::VesselObject("KV0");
    for (auto _ : state) craft->clbkPostStep(s->SimTime(), s->Dt(), 0.0);
}
BENCHMARK(BM_PostStepLoneCraft);

// One arrival scan period of a craft among 1,000 plain (arg 0) or crew
// vessels (arg 1): 13 steps of the craft, one of which scans them all.
// Subtract 13 times BM_PostStepLoneCraft for the scan alone.
void BM_ScanPeriod(benchmark::State& state) {
    bench::Mix mix;
    mix.craft = 1;
    (state.range(0) ? mix.crew : mix.plain) = kScanNeighbours;
    auto s = bench::Load(bench::MixScenario(mix));
    bench::Settle(*s);
    VESSEL3* craft = bench::VesselObject("KV0");
    for (auto _ : state)
        for (int i = 0; i < kScanPeriodFrames; ++i) craft->clbkPostStep(s->SimTime(), s->Dt(), 0.0);
    state.counters["visits"] = benchmark::Counter(kScanNeighbours, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScanPeriod)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Loading and saving a scenario of craft with five crew each.
void BM_Load(benchmark::State& state) {
    const std::string text = bench::CraftScenario(static_cast<int>(state.range(0)));
    bench::EnterWorkingFolder();
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<sim::Simulation>(sim::Options());
        state.ResumeTiming();
        sim::Error err;
        if (!s->LoadScenarioText(text, "bench.scn", err)) state.SkipWithError(err.message.c_str());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    auto s = bench::Load(bench::CraftScenario(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(s->SaveScenarioText());
}
BENCHMARK(BM_Save)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A frame with the runner's per-frame trace written (compare BM_Frame/100).
void BM_TracedFrame(benchmark::State& state) {
    auto s = bench::Load(bench::MixScenario(bench::MixOf(static_cast<int>(state.range(0)))));
    bench::Settle(*s);
    app::Output output(true);
    std::string error;
    if (!output.OpenTrace("/dev/null", error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        s->Step();
        output.Trace(*s);
    }
}
BENCHMARK(BM_TracedFrame)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0) return bench::RunProbe(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) return bench::RunFigures();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
