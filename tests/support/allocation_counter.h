#pragma once
// Counts heap allocations made through operator new, through replaced global operator new,
// so a benchmark or a test can show that steady playback allocates nothing. Link
// allocation_counter.cpp into the one executable that counts.

// Every allocation in the process, the GL driver's C++ parts (its shader compiler) included.
long heapAllocations();
// Those asked for by the program itself or by the C++ library on its behalf, while sorting
// is on; the driver's are left out. Sorting reads the stack of every allocation, so it is
// off until asked for.
long ownHeapAllocations();
void sortHeapAllocations(bool on);
