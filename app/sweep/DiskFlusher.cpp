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
        // What came meanwhile is flushed together, every thread taking one
        // case's files at a time: each flush between the runs would force a
        // journal commit that holds up the runs writing to the same disk,
        // and flushes that come together are served in one go.
        wake_.wait_for(lock, kFlushPeriod, [this] { return finishing_; });
        while (!queue_.empty()) {
            const std::vector<std::string> paths = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            std::string error;
            const bool flushed = platform::FlushFilesToDisk(paths, error);
            lock.lock();
            if (!flushed && error_.empty()) error_ = error;
        }
        if (finishing_) return;
    }
}

}  // namespace app
