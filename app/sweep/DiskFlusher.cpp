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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(paths));
    }
    wake_.notify_one();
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
        wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        const std::vector<std::string> paths = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        std::string error;
        bool flushed = true;
        for (const std::string& path : paths) flushed = flushed && platform::FlushFileToDisk(path, error);
        lock.lock();
        if (!flushed && error_.empty()) error_ = error;
    }
}

}  // namespace app
