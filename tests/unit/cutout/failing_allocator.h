// Allocation failure on demand, for the whole test program: failing_allocator.cpp replaces the
// global operator new and operator delete.
#ifndef CUTOUT_TEST_FAILING_ALLOCATOR_H
#define CUTOUT_TEST_FAILING_ALLOCATOR_H

namespace cutout_test {

// From now on `allocations` more allocations succeed and every later one throws std::bad_alloc,
// until StopFailingAllocations. Only the code under test may run in between.
void FailAllocationsAfter(long allocations);
void StopFailingAllocations();
// Whether an allocation failed since the last FailAllocationsAfter.
bool AllocationFailed();

}  // namespace cutout_test

#endif
