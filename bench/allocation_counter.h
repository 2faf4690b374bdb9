#pragma once
// Counts every heap allocation in the process (the driver's included) through replaced
// global operator new, so a benchmark can show that steady playback allocates nothing.

long heapAllocations();
