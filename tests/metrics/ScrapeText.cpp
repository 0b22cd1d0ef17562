/*
 * Splits a scrape into pairs of series and value, and spells a series from its name and labels in
 * the same way, so that a test can look a SeriesText result up in the map ScrapeSeries builds from
 * ScrapeSamples.
 */
#include "ScrapeText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

std::vector<std::pair<std::string, double>> ScrapeSamples(const std::string &scrape)
{
    std::vector<std::pair<std::string, double>> samples;
    for (const std::string &line : Lines(scrape)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The last blank is the separator, as a label value may hold blanks itself: a{b="c d"} 5
        // splits before the 5.
        const size_t blank = line.rfind(' ');
        samples.emplace_back(line.substr(0, blank), std::strtod(line.c_str() + blank + 1, nullptr));
    }
    return samples;
}

std::map<std::string, double> ScrapeSeries(const std::string &scrape)
{
    std::map<std::string, double> series;
    // emplace keeps the first value of a repeated series, and the loop goes on to report further
    // repeats.
    for (const auto &[name, value] : ScrapeSamples(scrape))
        EXPECT_TRUE(series.emplace(name, value).second) << "twice in the scrape: " << name;
    return series;
}

std::string SeriesText(const std::string &name, const std::vector<std::pair<std::string, std::string>> &labels)
{
    std::string text = name;
    for (size_t i = 0; i < labels.size(); ++i) {
        text += i ? "," : "{";
        text += labels[i].first + "=\"";
        for (const char c : labels[i].second) {
            if (c == '\\' || c == '"')
                text += '\\';
            text += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        text += '"';
    }
    // The loop opened a brace only if there was a label.
    return labels.empty() ? text : text + "}";
}
