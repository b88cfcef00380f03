// Files put in place whole (ReplacingFile::OnDisk::Later) and then flushed to
// the disk on threads of their own, so that the sweep's next runs start
// without waiting for the disk; a few at once, as a disk serves flushes that
// come together in one go.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace app {

class DiskFlusher {
public:
    explicit DiskFlusher(size_t threads);
    // Waits for what was handed over, as Finish.
    ~DiskFlusher();
    DiskFlusher(const DiskFlusher&) = delete;
    DiskFlusher& operator=(const DiskFlusher&) = delete;

    // Files to flush, one after another in this order (one case's report,
    // then its result); separate calls may be flushed at the same time.
    void Add(std::vector<std::string> paths);
    // Waits until every file handed over is on the disk, and stops the
    // threads. False with the first failure.
    bool Finish(std::string& error);

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::vector<std::string>> queue_;
    bool finishing_ = false;
    std::string error_;  // the first failure
    std::vector<std::thread> threads_;
};

// Flushes under way at once, at most.
constexpr size_t kFlushThreads = 4;

}  // namespace app
