#pragma once

#include <string>
#include <string_view>
#include <vector>

// The clock objects that the console writes: 1.3.6.1.4.1.12.807.3.1.1.2.n.0 with their types.
enum ClockObject : int {
    ClockIpAddressObject = 2,
    SubnetMaskObject = 3,
    GatewayObject = 4,
    UpgradeServerObject = 6,
    MainServerObject = 8,
    BackupServerObject = 9,
    SyncPeriodObject = 18,
    LayoutObject = 19,
    CountdownObject = 20,
    BrightnessLevelObject = 21,
    SideFileObject = 24,
};

// The stored object piece of a settable object, for example " 1.3.6.1.4.1.12.807.3.1.1.2.21.0 i ";
// empty for any other object number.
std::string_view ObjectPiece(int objectNumber);

// Splits a line into arguments: blanks separate, and a double-quoted run is part of one argument with
// the quotes removed ("" alone is an empty argument).
std::vector<std::string> SplitArgumentLine(std::string_view line);

// The arguments that follow "snmpset" for a write. The community goes through the launcher's private
// configuration, never on the command line; "--" ends the options, so that neither the clock's address
// nor a value can pass for one. The address and the value are one argument each, whatever they hold;
// a text value (type s) is sent in the clocks' encoding.
std::vector<std::string> ObjectWriteArguments(const std::string &address, int objectNumber, const std::string &value,
                                              const std::string &clockEncoding);

// The arguments for a command button: its command text is the rest of the line after the address and
// splits by the line's rule.
std::vector<std::string> CommandButtonArguments(const std::string &address, const std::string &commandText,
                                                const std::string &clockEncoding);
