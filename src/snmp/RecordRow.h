#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A clock's row in a record: its seven inventory texts, then one text per catalogue item. Items up to
// the one at which the clock stopped answering hold what was read, that item holds "未知" and every
// later item is empty; a clock that was not read has empty value texts. The failed item comes from the
// reading, never from the texts, so that a clock whose item answers the text "未知" keeps the rest.
std::vector<std::string> MakeRecordRow(std::vector<std::string> inventoryTexts, const std::vector<std::string> &values,
                                       std::optional<size_t> failedItem, size_t itemCount);
