// Makes a demo site for the console: the two workbooks, the settings file and the values files of a
// fleet of simulated clocks on consecutive UDP ports of 127.0.0.1. Prints one line per clock, its
// values file and its port, for whoever starts the clocks.
//
//   clockadmin-demo-site FOLDER [BASE_PORT]
//
// Without BASE_PORT the ports are chosen among those that are free now.

#include "DemoSite.h"

#include <iostream>
#include <vector>


int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: clockadmin-demo-site FOLDER [BASE_PORT]\n";
        return 2;
    }
    int basePort = 0;
    if (argc == 3) {
        const std::string text = argv[2];
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
            std::cerr << "clockadmin-demo-site: the base port must be a number: " << text << "\n";
            return 2;
        }
        basePort = std::stoi(text);
    } else if ((basePort = FindFreeBasePort(DemoClockCount())) == 0) {
        std::cerr << "clockadmin-demo-site: found no " << DemoClockCount() << " free consecutive UDP ports\n";
        return 1;
    }

    std::vector<DemoClockEndpoint> clocks;
    std::string error;
    if (!WriteDemoSite(argv[1], basePort, clocks, error)) {
        std::cerr << "clockadmin-demo-site: " << error << "\n";
        return 1;
    }
    for (const DemoClockEndpoint &clock : clocks)
        std::cout << clock.ValuesFile << " " << clock.Port << "\n";
    return 0;
}
