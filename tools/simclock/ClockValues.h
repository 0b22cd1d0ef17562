#pragma once

#include <string>
#include <vector>

// One object of a simulated clock, as a line of its values file:
//   OID TYPE ACCESS VALUE
// OID is numeric with or without the leading dot and ends in .0; TYPE is i (INTEGER), a (IpAddress),
// s (text, written in UTF-8 and served in GBK), x (OCTET STRING as hex bytes, may be empty),
// c (Counter32), g (Gauge32), t (TimeTicks) or o (OBJECT IDENTIFIER); ACCESS is rw or ro; VALUE is
// the rest of the line. Blank lines and lines starting with '#' are skipped.
struct ClockObject
{
    std::string Oid; // without the leading dot
    char Type = 'i';
    bool Writable = false;
    std::string Value; // as written in the file
};

// Parses a values file's text; a line that does not parse is reported in error and ends the parse.
bool ParseClockValues(const std::string &text, std::vector<ClockObject> &objects, std::string &error);
