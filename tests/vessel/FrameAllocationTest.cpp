// Nothing in a frame allocates memory, host or module: a busy but steady
// world runs a few hundred frames under a global operator new that counts.
//
// This file replaces the global allocation functions, so it is built into an
// executable of its own (alloc_tests) and no other test is affected. The
// replacements take malloc and free, which the address sanitizer watches as
// well, so the test runs in sanitized builds too.
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "VesselFixture.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// Where the first counted allocation came from, for the failure message.
const int kTraceDepth = 48;
void* g_firstTrace[kTraceDepth];
std::atomic<int> g_firstTraceDepth{0};

void* Allocate(std::size_t size, std::size_t alignment) {
    if (g_counting.load(std::memory_order_relaxed)) {
        if (g_allocations.fetch_add(1) == 0) g_firstTraceDepth = backtrace(g_firstTrace, kTraceDepth);
    }
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    void* p = Allocate(size, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Counts the allocations of a stretch of code.
class AllocationCount {
public:
    AllocationCount() {
        // The first backtrace loads the unwinder: not inside the count.
        void* warm[1];
        backtrace(warm, 1);
        g_firstTraceDepth = 0;
        g_allocations = 0;
        g_counting = true;
    }
    ~AllocationCount() { g_counting = false; }
    long Stop() {
        g_counting = false;
        return g_allocations.load();
    }
    // Writes where the first allocation came from to standard error.
    static void PrintFirst() {
        if (g_firstTraceDepth > 0) backtrace_symbols_fd(g_firstTrace, g_firstTraceDepth, STDERR_FILENO);
    }
};

// Both craft fly high above the ground under gravity, each with two members
// aboard (seats free, so the open airlock keeps scanning). KV1 fires its
// main engines, ramps its FFDS drive up and lowers its gear, and shows its
// welcome line; KV2 has its airlock closed. A crew member floats beside KV1,
// outside the airlock box, with the point that makes the scan look at it.
const char kShips[] =
    "KV1:KORVAN3\n"
    "  STATUS Flying\n"
    "  RPOS 0 50000 0\n"
    "  GEAR 3 0.0000\n"
    "  FFDS 3 0.0000\n"
    "  UMMUCREW Capt-Ann_Lee-35-70-75\n"
    "  UMMUCREW Eng-Bob-40-72-80\n"
    "END\n"
    "KV2:KORVAN3\n"
    "  STATUS Flying\n"
    "  RPOS 100 50000 0\n"
    "  UMMUCREW Doc-Cy-50-65-70\n"
    "  UMMUCREW Pil-Di-28-60-60\n"
    "END\n"
    "UMmu_Sci-Eve:UMmu\n"
    "  STATUS Flying\n"
    "  RPOS 0 50000 0\n"
    "  UMMU_MEMBER 33 70 65 100 0\n"
    "  UMMU_NAME Sci-Eve\n"
    "  UMMU_POINT 0\n"
    "END\n"
    "PLAIN:Plain\n"
    "  STATUS Flying\n"
    "  RPOS -100 50000 0\n"
    "END\n";

const int kWarmUpFrames = 5;
const int kCountedFrames = 200;
const double kStep = 0.01;  // s: the gear, the FFDS ramp and the message outlast the counted frames

TEST_F(VesselTest, ASteadyFrameAllocatesNothing) {
    sim::Options options;
    options.dt = kStep;
    Start(kShips, options, "GRAVITY 9.81\n");
    sim::Error err;
    ASSERT_TRUE(sim->Place("UMmu_Sci-Eve", "KV1", sim::Vec3{10, 0, 0}, err)) << err.message;
    ASSERT_TRUE(sim->SetFocus("KV2", err)) << err.message;
    Press(OAPI_KEY_D);
    ASSERT_TRUE(sim->SetFocus("KV1", err)) << err.message;
    ASSERT_EQ(Vessel("KV2").crew.IsAirlockOpen(), 0);
    ASSERT_EQ(Vessel("KV1").crew.IsAirlockOpen(), 1);
    ASSERT_TRUE(sim->SetGroupLevel("KV1", "main", 1.0, err)) << err.message;
    Steps(kWarmUpFrames);
    // Events come only with changes: a steady world sends none.
    int events = 0;
    sim->SetEventSink([&events](const sim::Event&) { ++events; });

    AllocationCount count;
    Steps(kCountedFrames);
    long allocations = count.Stop();
    EXPECT_EQ(events, 0);
    if (allocations != 0) AllocationCount::PrintFirst();
    EXPECT_EQ(allocations, 0) << "the first one's call stack is on standard error";

    // The world was as busy as intended all along.
    KORVAN3& kv1 = Vessel("KV1");
    EXPECT_EQ(kv1.ffdsState, 3);
    EXPECT_EQ(kv1.gearState, 3);
    EXPECT_GT(kv1.messageTimer, 0.0);
    EXPECT_EQ(sim->LastHudText().substr(0, 15), "Welcome aboard ");
    EXPECT_EQ(kv1.crew.GetCrewCount(), 2);
    EXPECT_TRUE(sim->Exists("UMmu_Sci-Eve"));
    EXPECT_TRUE(sim->Exists("PLAIN"));
    EXPECT_EQ(kv1.thrustMode, 1);
    sim::VesselInfo info;
    ASSERT_TRUE(sim->Info("PLAIN", info));
    EXPECT_LT(info.vel.y, 0.0);
}

}  // namespace
