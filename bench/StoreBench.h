#pragma once

// What the benchmarks of the site's store share.

#include <chrono>
#include <cstdio>
#include <string>

inline double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// ok, saying error on standard error when it is not.
inline bool Check(bool ok, const std::string &error)
{
    if (!ok)
        std::fprintf(stderr, "%s\n", error.c_str());
    return ok;
}
