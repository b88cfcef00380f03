#include "sweep/DiskFlusher.h"

#include "ReplacingFile.h"

namespace app {

DiskFlusher::DiskFlusher(size_t threads) {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

DiskFlusher::~DiskFlusher() {
    std::string error;
    Finish(error);
}

void DiskFlusher::Add(std::vector<std::string> paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(paths));
}

bool DiskFlusher::Finish(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        if (t.joinable()) t.join();
    }
    error = error_;
    return error_.empty();
}

void DiskFlusher::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // What came meanwhile goes in one batch: each flush is a journal
        // commit that holds up the runs writing to the same disk, so they
        // come seldom, and at the end.
        wake_.wait_for(lock, kFlushPeriod, [this] { return finishing_; });
        if (queue_.empty()) {
            if (finishing_) return;
            continue;
        }
        std::vector<std::string> paths;
        for (std::vector<std::string>& group : queue_) {
            for (std::string& path : group) paths.push_back(std::move(path));
        }
        queue_.clear();
        lock.unlock();
        std::string error;
        const bool flushed = platform::FlushFilesToDisk(paths, error);
        lock.lock();
        if (!flushed && error_.empty()) error_ = error;
    }
}

}  // namespace app
