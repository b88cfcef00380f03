// Counts heap allocations of every kind: the C allocation functions are
// replaced here and hand on to the C library's own, so operator new (which
// ends in malloc) and any direct malloc of the host, the module or a library
// are all seen.
#include <cstddef>

#include "Worlds.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
bool g_counting = false;  // the benchmarks run on one thread
long g_count = 0;
inline void Count() {
    if (g_counting) ++g_count;
}
}  // namespace

namespace bench {
void CountAllocations(bool on) { g_counting = on; }
long Allocations() { return g_count; }
}  // namespace bench

extern "C" {
void* malloc(size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    Count();
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
