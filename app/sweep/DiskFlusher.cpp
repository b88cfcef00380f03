#include "sweep/DiskFlusher.h"

#include "ReplacingFile.h"

namespace app {

DiskFlusher::DiskFlusher() : thread_([this] { Work(); }) {}

DiskFlusher::~DiskFlusher() {
    std::string error;
    Finish(error);
}

void DiskFlusher::Add(const std::vector<std::string>& paths) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        added_.insert(added_.end(), paths.begin(), paths.end());
    }
    wake_.notify_all();
}

bool DiskFlusher::Finish(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    error = error_;
    return error_.empty();
}

void DiskFlusher::Work() {
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> batch;  // started, not yet waited for
    Clock::time_point due = Clock::now() + kFlushPeriod;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait_until(lock, due, [this] { return finishing_ || !added_.empty(); });
        std::vector<std::string> added;
        added.swap(added_);
        const bool last = finishing_;
        lock.unlock();
        // What came is started at once: the disk writes it while the runs
        // go on, and the batch's flush has only its names left to wait for.
        platform::StartFlushingToDisk(added);
        batch.insert(batch.end(), added.begin(), added.end());
        std::string error;
        bool flushed = true;
        if (last || Clock::now() >= due) {
            flushed = batch.empty() || platform::FlushFilesToDisk(batch, error);
            batch.clear();
            due = Clock::now() + kFlushPeriod;
        }
        lock.lock();
        if (!flushed && error_.empty()) error_ = error;
        if (last && added_.empty()) return;
    }
}

}  // namespace app
