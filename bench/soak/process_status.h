// One figure of this process's memory, as Linux keeps it in /proc/self/status.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The value of `field` ("VmRSS:", "RssAnon:"), in KiB; -1 where there is none.
inline long processStatusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    const std::size_t length = std::strlen(field);
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0) {
            kib = std::strtol(line + length, nullptr, 10);
            break;
        }
    std::fclose(status);
    return kib;
}
