// Files put in place whole (ReplacingFile::OnDisk::Later) and then flushed to
// the disk on a thread of their own, so that the sweep's next runs start
// without waiting for the disk: what came in the last few seconds in one
// batch shared by a few threads, and the rest at the end. Flushes spread
// over the runs force a journal commit each time, and every run writing to
// that disk waits for it; in a batch the first commit carries the others'
// folder entries. Between batches the files are
// whole in their places; only a crash of the machine can lose the last
// seconds' results, which --resume runs again.
#pragma once

#include <chrono>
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

    // Files to flush (one case's report and its result), with the next batch.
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

// Flushing threads, which share each batch.
constexpr size_t kFlushThreads = 4;
// How often a long sweep's finished results are put on the disk.
constexpr std::chrono::seconds kFlushPeriod{5};

}  // namespace app
