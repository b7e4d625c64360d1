// Faults that the tests inject into the export, all in one place: a record
// allocation that fails, and writes that stop after a number of bytes, as on
// a full disk.
//
// They exist only in a build with the tests (VELLUMARK_TEST_HOOKS, set by the
// build when VELLUMARK_TESTS is on). Everywhere else the two questions that
// the export asks are constants that let everything through, and the knobs
// are not there at all: the plug-in and the converter that ship carry none of
// it.
#ifndef VELLUMARK_COMMON_FAULT_INJECTION_H
#define VELLUMARK_COMMON_FAULT_INJECTION_H

#include <cstddef>

namespace vellumark::fault_injection {

#ifdef VELLUMARK_TEST_HOOKS

// Whether the record allocation about to be made is to fail; counts it.
bool record_allocation_fails();
// How many of `size` bytes about to be written may reach the file; spends
// them from the budget.
std::size_t bytes_allowed(std::size_t size);

// The record allocation that comes `count` allocations from now fails (0:
// the next one); a negative count lets every allocation succeed.
void fail_record_allocation_after(long long count);
// Writes fail once `bytes` more bytes have gone to disk in this process; a
// negative count lets every write through.
void fail_writes_after(long long bytes);

#else

constexpr bool record_allocation_fails() { return false; }
constexpr std::size_t bytes_allowed(std::size_t size) { return size; }

#endif

}  // namespace vellumark::fault_injection

#endif
