#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// The item name of the alarm raised for a clock that stopped answering altogether.
inline const char *const LostContactItem = "失联";

// An operator's acknowledgement of an alarm: it holds until the alarm clears.
struct AlarmAcknowledgement
{
    std::string By; // the operator's login name
    std::chrono::system_clock::time_point At;
    std::string Remark; // may be empty
};

// One alarm: a clock broke the rule of one item (or became 失联) at Since and has not satisfied it
// since. The clock is named as the inventory held it when the alarm was raised. Texts are UTF-8.
struct Alarm
{
    int64_t Id = 0; // unique within a site's store, never reused
    std::string ClockIp;
    std::string ClockNumber;
    std::string ClockLocation;
    std::string Item;  // the catalogue item's name, or LostContactItem
    std::string Value; // the value that broke the rule (empty for 失联)
    std::string Rule;  // the rule's text as the catalogue holds it ("" for 失联)
    std::chrono::system_clock::time_point Since;
    std::optional<AlarmAcknowledgement> Acknowledged;
};

// What happened to an alarm at one reading or by an operator.
struct AlarmEvent
{
    enum class Kind
    {
        Raised,
        Cleared,
        Acknowledged,
    };
    Kind What = Kind::Raised;
    Alarm Subject; // as it stands after the event
    std::chrono::system_clock::time_point At;
};
