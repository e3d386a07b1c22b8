#pragma once
// The resident memory of this process, for the soak runs.
#include <cstdio>
#include <unistd.h>

// Resident set size in KiB from /proc/self/statm; -1 when it cannot be read.
inline long ResidentKiB()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    long size = 0;
    long resident = -1;
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2)
        resident = -1;
    std::fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}
