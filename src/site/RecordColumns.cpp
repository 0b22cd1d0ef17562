/*
 * Turns the inventory headings and catalogue item names into column names that stay distinct when
 * ASCII case is ignored. One pass builds the columns and notes, for each renamed one, which
 * earlier column held its name. Both public functions run that pass afresh, one keeping the names
 * and the other wording the clashes, so for the same site a problem text quotes the name the
 * header uses.
 */
#include "site/RecordColumns.h"

#include "site/Site.h"
#include "workbook/driver/DBException.h"

#include <map>
#include <set>

namespace {

// SQLite folds ASCII letters alone when it compares identifiers.
std::string Folded(std::string name)
{
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

struct RecordColumn
{
    std::string Name;
    int ClashesWith = -1; // the earlier column whose name it had, or -1
};

std::vector<RecordColumn> RecordColumnsOf(const Site &site)
{
    std::vector<std::string> given;
    for (const InventoryField &field : InventoryFields)
        given.emplace_back(field.Heading);
    for (const CatalogueItem &item : site.ColumnCatalogue)
        given.push_back(item.ItemName);

    // A suffixed name keeps clear of every name as given, so that a later column keeps its own.
    std::set<std::string> taken;
    for (const std::string &name : given)
        taken.insert(Folded(name));
    std::map<std::string, int> holders; // a folded name and the first column that has it
    std::vector<RecordColumn> columns;
    for (size_t column = 0; column < given.size(); ++column) {
        RecordColumn record{given[column]};
        // emplace leaves an existing entry alone, so a third duplicate still points to the first
        // column with the name, not to the second.
        const auto [holder, first] = holders.emplace(Folded(given[column]), static_cast<int>(column));
        if (!first) {
            record.ClashesWith = holder->second;
            // Given A, a, A_2, the second column becomes a_3, because a_2 folds to the same text
            // as the given A_2. The insertion also reserves the chosen name against later
            // suffixes.
            for (int suffix = 2;; ++suffix) {
                record.Name = given[column] + "_" + std::to_string(suffix);
                if (taken.insert(Folded(record.Name)).second)
                    break;
            }
        }
        columns.push_back(std::move(record));
    }
    return columns;
}

} // namespace

std::vector<std::string> RecordColumnNames(const Site &site)
{
    std::vector<std::string> names;
    for (RecordColumn &column : RecordColumnsOf(site))
        names.push_back(std::move(column.Name));
    return names;
}

std::vector<std::string> RecordColumnProblems(const Site &site)
{
    const std::vector<RecordColumn> columns = RecordColumnsOf(site);
    std::vector<std::string> problems;
    // Inventory headings fill the first columns, so subtracting their count gives the catalogue
    // index; the texts count from 1, so with seven headings column 9 is reported as item 3.
    for (size_t column = InventoryFieldCount; column < columns.size(); ++column) {
        const int clash = columns[column].ClashesWith;
        if (clash < 0)
            continue;
        const std::string item = "ZZ.dat Sheet1 第 " + std::to_string(column - InventoryFieldCount + 1) + " 项"
            + Quoted(site.ColumnCatalogue[column - InventoryFieldCount].ItemName);
        const std::string other = clash < InventoryFieldCount
            ? "与记录的列" + Quoted(InventoryFields[clash].Heading)
            : "与第 " + std::to_string(clash - InventoryFieldCount + 1) + " 项"
                + Quoted(site.ColumnCatalogue[clash - InventoryFieldCount].ItemName);
        problems.push_back(item + other + "重名，记录中写作" + Quoted(columns[column].Name));
    }
    return problems;
}
