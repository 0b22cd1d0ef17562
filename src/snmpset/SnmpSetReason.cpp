/*
 * Turns the words snmpset printed into a Chinese sentence for the operator. The tests run in a
 * fixed order and the first that fits decides, so an agent's refusal goes to the status table
 * before the command faults are searched. Words that no test fits are passed on behind a prefix.
 * It keeps no state, and the result depends on the text alone.
 */
#include "snmpset/SnmpSetReason.h"

#include <array>
#include <utility>

namespace {

// The error statuses an agent answers with (SNMPv1 and v2).
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> ErrorStatuses = {{
    {"tooBig", "响应过大"},
    {"noSuchName", "没有这个对象，或它不可写"},
    {"badValue", "值的类型或长度不对"},
    {"readOnly", "只读"},
    {"genErr", "时钟内部错误"},
    {"noAccess", "无权访问"},
    {"wrongType", "类型不对"},
    {"wrongLength", "长度不对"},
    {"wrongEncoding", "编码不对"},
    {"wrongValue", "值不可接受"},
    {"noCreation", "无法创建"},
    {"inconsistentValue", "值与时钟的状态不符"},
    {"resourceUnavailable", "时钟资源不足"},
    {"commitFailed", "提交失败"},
    {"undoFailed", "撤销失败"},
    {"authorizationError", "未获授权"},
    {"notWritable", "不可写"},
    {"inconsistentName", "名称不符"},
}};

// What snmpset says of a command it cannot use, after "<object>: " or alone.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> CommandFaults = {{
    {"Bad object type", "命令有误：类型字母不对"},
    {"Value out of range", "命令有误：值不对"},
    {"Unknown Object Identifier", "命令有误：对象标识不对"},
    {"Needs type and value", "命令不完整：缺少类型或值"},
    {"Missing object name", "命令不完整：缺少对象"},
    {"Bad value", "命令有误：值不对"},
}};

std::string Refusal(std::string_view words)
{
    // "Error in packet. Reason: (noSuchName) There is no such variable name in this MIB."
    const size_t open = words.find("Reason: (");
    if (open == std::string_view::npos)
        return "时钟拒绝了写入";
    // 9 is the length of "Reason: (", so start is the first letter of the status: the example
    // above gives "noSuchName" and from it "时钟拒绝：noSuchName（没有这个对象，或它不可写）". Without a closing
    // parenthesis the status is empty and matches no row.
    const size_t start = open + 9;
    const size_t close = words.find(')', start);
    const std::string_view status = words.substr(start, close == std::string_view::npos ? 0 : close - start);
    for (const auto &[name, meaning] : ErrorStatuses)
        if (name == status)
            return "时钟拒绝：" + std::string(name) + "（" + std::string(meaning) + "）";
    // A status that is not in the table still reaches the operator under its own name.
    return "时钟拒绝：" + std::string(status);
}

} // namespace

std::string SnmpSetReason(std::string_view words)
{
    if (words.starts_with("Timeout: No Response"))
        return "超时：时钟无应答";
    if (words.find("Unknown host") != std::string_view::npos)
        return "地址无法解析";
    if (words.starts_with("Error in packet"))
        return Refusal(words);
    if (words.starts_with("No community name specified"))
        return "没有写入团体名（私有配置文件缺失或不可读）";
    if (words.find("snmp.conf") != std::string_view::npos)
        return "私有配置文件有误";
    // Searched anywhere in the words, since the object may stand before the fault.
    for (const auto &[fault, meaning] : CommandFaults)
        if (words.find(fault) != std::string_view::npos)
            return std::string(meaning);
    return "snmpset 报错：" + std::string(words);
}
