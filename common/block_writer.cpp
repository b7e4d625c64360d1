/*
 * Runs a block sink on one helper thread with two buffers that trade places: the caller fills one
 * while the thread writes the other to the file. submit and run pass blocks through pending_ and
 * spare_ under one mutex and condition variable. finish lets the last block drain before it joins
 * the thread.
 */
#include "common/block_writer.h"

#include "common/threads.h"

#include <cerrno>

#ifdef VELLUMARK_HAS_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace vellumark {

#ifdef VELLUMARK_HAS_THREADS

namespace {

class block_writer final : public block_sink {
public:
    // Writes to file, which stays the caller's; blocks are block_size bytes.
    block_writer(std::FILE* file, std::size_t block_size) : file_(file), spare_(new char[block_size])
    {
        // Started in the constructor body, after every member the thread reads has been built.
        thread_ = start_helper_thread([this] { run(); });
    }
    // Waits for the last block, as finish() does.
    ~block_writer() override { finish(); }
    block_writer(const block_writer&) = delete;
    block_writer& operator=(const block_writer&) = delete;

    // Waits while the block before is still being written.
    void submit(std::unique_ptr<char[]>& block, std::size_t size) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits until run has written the previous block and moved it into spare_. On the first
        // call spare_ is still the buffer made in the constructor.
        changed_.wait(lock, [this] { return pending_ == nullptr; });
        pending_ = std::move(block);
        pending_size_ = size;
        // The block written before is free again.
        block = std::move(spare_);
        changed_.notify_all();
    }

    bool finish() override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return pending_ == nullptr; });
            // Set only once nothing is pending, so run returns only after the last block has been
            // written.
            stopping_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        return !failed_;
    }

    bool failed() override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return failed_;
    }

    int error() override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return error_;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
            if (pending_ == nullptr) {
                return;
            }
            const char* data = pending_.get();
            const std::size_t size = pending_size_;
            // After a failure, later blocks are not written but still pass through to spare_, so
            // submit always gets a free buffer back and never waits forever.
            const bool skip = failed_;
            // The write runs unlocked, so the caller can fill the other buffer meanwhile.
            lock.unlock();
            const bool written = skip || std::fwrite(data, 1, size, file_) == size;
            const int write_error = written ? 0 : errno;
            lock.lock();
            // Only the first failure's errno is kept.
            if (!written && !failed_) {
                error_ = write_error;
            }
            failed_ = failed_ || !written;
            spare_ = std::move(pending_);
            changed_.notify_all();
        }
    }

    std::FILE* file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<char[]> spare_;    // the free buffer, under the mutex
    std::unique_ptr<char[]> pending_;  // the block being written, if any
    std::size_t pending_size_ = 0;
    bool failed_ = false;
    int error_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<block_sink> make_block_writer(std::FILE* file, std::size_t block_size)
{
    return std::make_unique<block_writer>(file, block_size);
}

#else

// Without threads no sink is made; output_file sees null and writes each block itself.
std::unique_ptr<block_sink> make_block_writer(std::FILE*, std::size_t) { return nullptr; }

#endif

}  // namespace vellumark
