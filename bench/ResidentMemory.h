#pragma once

// What the benchmark programs report of their own memory.
#include <fstream>
#include <string>

namespace veridon::bench {

// The process's resident set in MB (VmRSS of /proc/self/status); -1 when unknown.
inline double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

} // namespace veridon::bench
