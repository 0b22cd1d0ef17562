#pragma once

#include <ctime>
#include <string>
#include <vector>

// One object of a simulated clock, as a line of its values file:
//   OID TYPE ACCESS VALUE
// OID is numeric with or without the leading dot and ends in .0; TYPE is i (INTEGER), a (IpAddress),
// s (text, written in UTF-8 and served in GBK), x (OCTET STRING as hex bytes, may be empty),
// c (Counter32), g (Gauge32), t (TimeTicks), o (OBJECT IDENTIFIER) or d (the clock's own time, served
// as the text "YYYY-MM-DD HH:MM:SS": this computer's local time plus the clock's offset at the moment of
// the request; read-only and without a VALUE); ACCESS is rw or ro; VALUE is the rest of the line. Blank
// lines and lines starting with '#' are skipped.
struct ClockObject
{
    std::string Oid; // without the leading dot
    char Type = 'i';
    bool Writable = false;
    std::string Value; // as written in the file
};

// The most bytes a text or byte object holds, in the clock's encoding.
inline constexpr size_t ClockTextCapacity = 256;

// Parses a values file's text; a line that does not parse is reported in error and ends the parse.
bool ParseClockValues(const std::string &text, std::vector<ClockObject> &objects, std::string &error);

// Whether value is a value of the given type as a values file writes it; says why not in error.
bool CheckClockValue(char type, const std::string &value, std::string &error);

// The text a clock's own time takes, in this computer's time zone: "2025-06-18 09:30:12".
std::string ClockTimeText(std::time_t moment);
