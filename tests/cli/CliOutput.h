#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The first line that contains every one of the parts, or empty text when none does.
std::string LineWith(const std::string &text, const std::vector<std::string> &parts);

// Whether text holds part; on failure the message shows both.
testing::AssertionResult Contains(const std::string &text, const std::string &part);
testing::AssertionResult EndsWith(const std::string &text, const std::string &end);

// Two workbooks as xlrd read them: the same sheets with the same cells.
struct XlsSheet;
testing::AssertionResult SameWorkbook(const std::vector<XlsSheet> &actual, const std::vector<XlsSheet> &expected);
