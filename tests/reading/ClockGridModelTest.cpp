/*
 * Checks the grid model from a site with no reading to one that is partly read. ShowSite lays out
 * one row per clock; FillClock then stores results without a signal, and AnnounceFilled reports
 * them together, so a view need not repaint for each clock.
 */
#include "controls/ColorListCtrl.h"
#include "controls/ColorRowModel.h"
#include "site/Site.h"
#include "reading/ClockGridModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<const Site> SiteOfThreeClocks()
{
    auto site = std::make_shared<Site>();
    for (int i = 0; i < 3; ++i)
        site->DeviceInventory.push_back({"127.0.0." + std::to_string(i + 1), std::to_string(i + 1), "一号楼", "", "",
                                         "", ""});
    site->ColumnCatalogue = {{"亮度", ".1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 8},
                             {"状态", ".1.3.6.1.4.1.12.807.3.1.1.2.22.0", "0", 8},
                             {"主服务器", ".1.3.6.1.4.1.12.807.3.1.1.2.8.0", "1.0", 8}};
    return site;
}

QString Cell(const CClockGridModel &model, int row, int column)
{
    return model.index(row, column).data().toString();
}

} // namespace

TEST(ClockGridModel, ListsEveryClockBeforeAnyReadingInTheGridsColours)
{
    CClockGridModel model;
    model.ShowSite(SiteOfThreeClocks());
    ASSERT_EQ(model.rowCount(), 3);
    // Seven columns come from the inventory and three from the catalogue, so items start at column
    // 7.
    ASSERT_EQ(model.columnCount(), 10);
    EXPECT_EQ(model.headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("亮度"));
    EXPECT_EQ(Cell(model, 2, 0), "127.0.0.3");
    EXPECT_EQ(Cell(model, 2, 7), "");
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(model.index(row, 0).data(RowHasColoursRole).toBool());
        // Text alternates by row, black for rows 0 and 2 and blue for row 1.
        EXPECT_EQ(model.index(row, 9).data(PaletteTextRole).toInt(), row % 2 == 0 ? BLACK : BLUE);
        EXPECT_EQ(model.index(row, 6).data(PaletteBackRole).toInt(), LIGHTGRAY);
        EXPECT_EQ(model.index(row, 7).data(PaletteBackRole).toInt(), LIGHTBLUE);
    }
}

TEST(ClockGridModel, FillsClocksInAnyOrderAndAnnouncesThemInOneChange)
{
    CClockGridModel model;
    model.ShowSite(SiteOfThreeClocks());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    model.FillClock(2, {{"5", "1", "192.0.2.1"}, std::nullopt, {}});
    // A clock that stopped answering at the hidden item: "未知" under it, and under the next shown item.
    model.FillClock(0, {{"7"}, 1, {}});
    // Filling alone sends no signal.
    EXPECT_EQ(changes.count(), 0);
    model.AnnounceFilled();
    ASSERT_EQ(changes.count(), 1);
    // The one range runs from the first filled row to the last and so takes in row 1, which is
    // still unread.
    EXPECT_EQ(changes[0][0].toModelIndex(), model.index(0, 7));
    EXPECT_EQ(changes[0][1].toModelIndex(), model.index(2, 9));
    model.AnnounceFilled();
    EXPECT_EQ(changes.count(), 1); // nothing new

    EXPECT_EQ(Cell(model, 2, 9), "192.0.2.1");
    EXPECT_EQ(Cell(model, 1, 7), ""); // not read yet
    EXPECT_EQ(Cell(model, 0, 7), "7");
    EXPECT_EQ(Cell(model, 0, 8), QString::fromUtf8("未知"));
    EXPECT_EQ(Cell(model, 0, 9), QString::fromUtf8("未知"));
    // The reading holds the failure once, where it happened.
    ASSERT_TRUE(model.Reading().Clocks[0].has_value());
    // Items count from 0, so item 1 is column 8. Only "7" is stored; the "未知" cells are not values
    // in the reading.
    EXPECT_EQ(model.Reading().Clocks[0]->FailedItem, 1u);
    EXPECT_EQ(model.Reading().Clocks[0]->Values, std::vector<std::string>{"7"});
    EXPECT_FALSE(model.Reading().Clocks[1].has_value());
}
