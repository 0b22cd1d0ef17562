#pragma once

#include <chrono>
#include <string>
#include <vector>

// The clock a write goes to, as the result window and the site log name it.
struct WriteTarget
{
    std::string Address;
    std::string Number;
    std::string Location;
};

// One snmpset of a write run: the wait before it, its clock, what it writes as the operator sees it,
// and the arguments that tell snmpset so.
struct WriteStep
{
    std::chrono::milliseconds WaitBefore{0};
    // The clock's place in its run: outcomes are counted per clock, and a clock may take two writes.
    int Clock = 0;
    WriteTarget Target;
    // The item as the operator knows it: its catalogue name, or the caption of what sent it.
    std::string Item;
    std::string Object;
    std::string Type;
    std::string Value;
    std::vector<std::string> Arguments;
    // The characters of a text value that the clocks' encoding cannot hold: such a step is not sent.
    std::string Unencodable;
};

// A write of a settable object (ArgumentLine's table) with its value as typed; a text value goes in the
// clocks' encoding.
WriteStep ObjectWriteStep(const WriteTarget &target, int clock, int objectNumber, const std::string &value,
                          const std::string &clockEncoding, std::chrono::milliseconds waitBefore = {});

// A command button's write: its command text names the object, the type and the value.
WriteStep CommandButtonStep(const WriteTarget &target, int clock, const std::string &commandText,
                            const std::string &clockEncoding, std::chrono::milliseconds waitBefore = {});

// "127.0.0.11（编号 2）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 5": the write as the site log names it.
std::string DescribeWrite(const WriteStep &step);
