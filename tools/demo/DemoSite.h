#pragma once

#include <string>
#include <vector>

// One clock of the demo fleet: its values file, the UDP port on which its simulated clock listens, and
// the further options of its simulated clock. A file that an option names is in the site folder, named
// relative to it: the clock is started in the site folder.
struct DemoClockEndpoint
{
    std::string ValuesFile; // name inside the site folder
    int Port = 0;
    std::vector<std::string> Options; // such as {"--time-offset", "-90"} or {"--changes", "clock-09.changes"}
};

// How the demo fleet behaves once started.
struct DemoFleetTiming
{
    // Seconds after its start at which clock 3101 loses its synchronisation: its 同步状态 becomes "未同步".
    int SyncLossAfterSeconds = 120;
};

// Number of clocks in the demo fleet; clock i (from 0) answers on basePort + i.
int DemoClockCount();

// Marks a folder as made by the demo site maker, so that it may be written over.
inline constexpr const char *DemoSiteMarker = ".clockadmin-demo-site";

// Writes a site folder for the console: "ZZ.dat", "基表.xls", "clockadmin.ini" (kept when present,
// as the operator may have changed it), an empty records folder for the scheduled saves, and one
// values file per simulated clock, with a changes file for the clock whose values change. Refuses a
// folder that holds other files and was not made by this maker. Returns false with a description in
// error.
bool WriteDemoSite(const std::string &folder, int basePort, std::vector<DemoClockEndpoint> &clocks, std::string &error,
                   const DemoFleetTiming &timing = {});

// The first of count consecutive UDP ports on 127.0.0.1 that are free now, or 0 when none was found.
int FindFreeBasePort(int count);
