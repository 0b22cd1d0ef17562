/*
 * Reads one clock item by item and shows the values as a table. Run loads the catalogue, builds a
 * reader over its object ids and asks for the items in catalogue order, collecting rows that are
 * printed only after the last item. A missing value changes the exit status and nothing else,
 * while a local failure ends the run without a table.
 */
#include "cli/ProbeCommand.h"

#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "cli/CommandSite.h"
#include "cli/TextTable.h"
#include "platform/SiteLog.h"
#include "platform/TextCodec.h"
#include "snmp/ClockReader.h"
#include "snmp/ReadingEngine.h"

#include <cstdio>
#include <mutex>

const char *CProbeCommand::Help() const
{
    return "用法: clockadmin-cli [--site 文件夹] probe 地址\n"
           "\n"
           "向一台时钟读取ZZ.dat项目表中的每一项，每项一次请求，不等待重试，列出项目、对象标识和值；\n"
           "没有读到值的项目显示“未知”。地址为时钟的 IPv4 地址，可带端口，如 192.0.2.10 或\n"
           "127.0.0.1:16100。\n"
           "\n"
           "退出状态: 0 每一项都读到，1 失败，2 用法错误，3 有项目“未知”\n";
}

void CProbeCommand::ParseArguments(const std::vector<std::string> &arguments)
{
    for (const std::string &argument : arguments) {
        // Tested before the address is stored, so a mistyped option is reported as such instead of
        // being taken for the address.
        if (argument.starts_with("-"))
            throw CUsageError("probe 不认识的参数: " + argument);
        if (!m_address.empty())
            throw CUsageError("probe 只要一个地址: " + argument);
        m_address = argument;
    }
    if (m_address.empty())
        throw CUsageError("probe 缺少地址");
}

int CProbeCommand::Run(const ClockAdminSettings &settings)
{
    // The address comes from the command line, so the inventory is not loaded and the clock need
    // not be listed there.
    const std::shared_ptr<const Site> site =
        LoadCommandSite(settings, {.Schedule = false, .Inventory = false, .Catalogue = true, .Buttons = false});
    if (!site)
        return CliStatus::Failure;
    // Both lists keep the catalogue's order: the reader is asked by position in objectIds, and
    // names must match it at the same index.
    std::vector<std::string> names, objectIds;
    for (const CatalogueItem &item : site->ColumnCatalogue) {
        names.push_back(item.ItemName);
        objectIds.push_back(item.ObjectId);
    }
    const std::unique_ptr<ClockReader> reader = SnmpClockReaders(objectIds, ReadAccessOf(site->Settings))(m_address);
    std::vector<std::vector<std::string>> rows = {{"项目", "对象标识", "值"}};
    bool complete = true;
    for (size_t item = 0; item < objectIds.size(); ++item) {
        char value[SnmpValueBufferSize];
        // An empty value counts as none, as in a reading.
        const bool read = reader->Read(static_cast<int>(item), value) && value[0] != '\0';
        if (!reader->LocalFailure().empty()) {
            SiteLog::Write("读取失败：" + reader->LocalFailure());
            std::fprintf(stderr, "%s\n", reader->LocalFailure().c_str());
            return CliStatus::Failure;
        }
        // One missing item makes the result incomplete for good, but the loop goes on to the items
        // after it.
        complete = complete && read;
        rows.push_back({names[item], objectIds[item], read ? ClockTextToUtf8(value, site->Settings.ClockEncoding) : UnknownValue});
    }
    std::printf("%s\n", m_address.c_str());
    std::fputs(FormatTable(rows, "  ").c_str(), stdout);
    return complete ? CliStatus::Success : CliStatus::UnknownClocks;
}
