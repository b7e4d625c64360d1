/*
 * Counts down two test budgets held in atomics, one of record allocations and one of written
 * bytes; a negative budget turns its fault off.
 */
#include "common/fault_injection.h"

#ifdef VELLUMARK_TEST_HOOKS

#include <atomic>

namespace vellumark::fault_injection {
namespace {

// Negative: no fault set.
std::atomic<long long> allocations_before_failure{-1};
std::atomic<long long> bytes_before_failure{-1};

}  // namespace

bool record_allocation_fails()
{
    const long long left = allocations_before_failure.load();
    if (left < 0) {
        return false;
    }
    allocations_before_failure.store(left - 1);
    // With count 1, the first call stores 0 and passes; the second stores -1 and fails, so every
    // later allocation passes.
    return left == 0;
}

std::size_t bytes_allowed(std::size_t size)
{
    const long long budget = bytes_before_failure.load();
    if (budget < 0) {
        return size;
    }
    // A budget of 10 with a size of 25 lets 10 bytes through and leaves 0, so every later write
    // gets none.
    if (static_cast<long long>(size) > budget) {
        bytes_before_failure.store(0);
        return static_cast<std::size_t>(budget);
    }
    bytes_before_failure.store(budget - static_cast<long long>(size));
    return size;
}

void fail_record_allocation_after(long long count) { allocations_before_failure.store(count); }

void fail_writes_after(long long bytes) { bytes_before_failure.store(bytes); }

}  // namespace vellumark::fault_injection

#endif
