#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// The samples of a scrape in Prometheus's text format, each series as the text before its value
// ("clockadmin_clock_up{site=\"总部\",...}"), in the order of the text; comment lines are skipped.
std::vector<std::pair<std::string, double>> ScrapeSamples(const std::string &scrape);

// The same as a map; a series given twice fails the test that asks.
std::map<std::string, double> ScrapeSeries(const std::string &scrape);

// A series written as the text format writes it: the labels in this order, each value escaped.
std::string SeriesText(const std::string &name, const std::vector<std::pair<std::string, std::string>> &labels);
