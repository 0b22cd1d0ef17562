#pragma once

#include <string>
#include <string_view>

// What snmpset's own words mean for the operator, in Chinese: "超时：时钟无应答", "地址无法解析",
// "时钟拒绝：noSuchName（…）" and the like; words it does not know keep their text after "snmpset 报错：".
std::string SnmpSetReason(std::string_view words);
