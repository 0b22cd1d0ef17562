#pragma once

#include <string>
#include <vector>

struct Site;

// The record's header: the seven inventory headings, then every catalogue item's name in catalogue
// order. Column names are compared as SQLite compares them (ASCII letters without case); a name that an
// earlier column already has gets the first free suffix "_2", "_3", … that no other column has, so that
// a record can always be saved.
std::vector<std::string> RecordColumnNames(const Site &site);

// One problem text per catalogue item whose name clashes with an earlier column, with the name the
// record gives it; empty when every name is unique.
std::vector<std::string> RecordColumnProblems(const Site &site);
