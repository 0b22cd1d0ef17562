#pragma once

#include <string>

// What a system error number means, in the operator's words ("权限不足", "磁盘已满"); a number without a
// Chinese text of its own is named with the system's text after it.
std::string SystemErrorText(int error);
