// Makes a demo site for the console: the two workbooks, the settings file and the values files of a
// fleet of simulated clocks on consecutive UDP ports of 127.0.0.1. Prints one line per clock for whoever
// starts the clocks: its values file, its port and the further options of its simulated clock, whose
// files are named relative to the site folder (start the clocks there).
//
//   clockadmin-demo-site FOLDER [BASE_PORT] [--sync-loss-after SECONDS]
//
// Without BASE_PORT the ports are chosen among those that are free now. --sync-loss-after sets when
// clock 3101 loses its synchronisation, in seconds after its start (120 unless given).

#include "DemoSite.h"

#include <iostream>
#include <vector>

namespace {

bool ParseWholeNumber(const std::string &text, int &number)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoi(text);
    return true;
}

int Usage()
{
    std::cerr << "usage: clockadmin-demo-site FOLDER [BASE_PORT] [--sync-loss-after SECONDS]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> positional;
    DemoFleetTiming timing;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--sync-loss-after") {
            if (i + 1 >= argc || !ParseWholeNumber(argv[i + 1], timing.SyncLossAfterSeconds)) {
                std::cerr << "clockadmin-demo-site: --sync-loss-after takes a whole number of seconds\n";
                return 2;
            }
            ++i;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.empty() || positional.size() > 2)
        return Usage();

    int basePort = 0;
    if (positional.size() == 2) {
        const std::string &text = positional[1];
        if (text.size() > 5 || !ParseWholeNumber(text, basePort)) {
            std::cerr << "clockadmin-demo-site: the base port must be a number: " << text << "\n";
            return 2;
        }
    } else if ((basePort = FindFreeBasePort(DemoClockCount())) == 0) {
        std::cerr << "clockadmin-demo-site: found no " << DemoClockCount() << " free consecutive UDP ports\n";
        return 1;
    }

    std::vector<DemoClockEndpoint> clocks;
    std::string error;
    if (!WriteDemoSite(positional[0], basePort, clocks, error, timing)) {
        std::cerr << "clockadmin-demo-site: " << error << "\n";
        return 1;
    }
    for (const DemoClockEndpoint &clock : clocks) {
        std::cout << clock.ValuesFile << " " << clock.Port;
        for (const std::string &option : clock.Options)
            std::cout << " " << option;
        std::cout << "\n";
    }
    return 0;
}
