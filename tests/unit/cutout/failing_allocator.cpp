// The global allocation functions of the test program, with failure on demand. Kept in a file of
// their own so that no caller sees malloc and free paired with new and delete.
#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> gAllocationsLeft{-1};  // -1: not armed
std::atomic<bool> gAllocationFailed{false};

}  // namespace

namespace cutout_test {

void FailAllocationsAfter(long allocations) {
    gAllocationFailed = false;
    gAllocationsLeft = allocations;
}

void StopFailingAllocations() {
    gAllocationsLeft = -1;
}

bool AllocationFailed() {
    return gAllocationFailed;
}

}  // namespace cutout_test

void* operator new(std::size_t size) {
    for (long left = gAllocationsLeft.load(); left >= 0;) {
        if (left == 0) {
            gAllocationFailed = true;
            throw std::bad_alloc();
        }
        if (gAllocationsLeft.compare_exchange_weak(left, left - 1)) {
            break;
        }
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
