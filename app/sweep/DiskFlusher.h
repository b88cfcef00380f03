// Files put in place whole (ReplacingFile::OnDisk::Later) and then flushed to
// the disk on a thread of their own, so that the sweep's next runs start
// without waiting for the disk. Each file's writing is started as soon as it
// comes, and what came in the last few seconds is waited for in one batch
// (the rest at the end): flushes spread over the runs would force a journal
// commit each time, which every run writing to that disk waits for, while a
// batch whose texts are on the disk already is one commit for all, each
// folder flushed once. Between batches the files are whole in their places;
// only a crash of the machine can lose the last seconds' results, which
// --resume runs again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace app {

class DiskFlusher {
public:
    DiskFlusher();
    // Waits for what was handed over, as Finish.
    ~DiskFlusher();
    DiskFlusher(const DiskFlusher&) = delete;
    DiskFlusher& operator=(const DiskFlusher&) = delete;

    // Files to flush (one case's report and its result), with the next batch.
    void Add(const std::vector<std::string>& paths);
    // Waits until every file handed over is on the disk, and stops the
    // thread. False with the first failure.
    bool Finish(std::string& error);

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::string> added_;  // not yet taken by the thread
    bool finishing_ = false;
    std::string error_;  // the first failure
    std::thread thread_;
};

// How often a long sweep's finished results are put on the disk.
constexpr std::chrono::seconds kFlushPeriod{5};

}  // namespace app
