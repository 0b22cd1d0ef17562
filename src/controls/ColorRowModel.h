#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class RowColors;

// What the grid's model gives beside a cell's text: the palette indices of its text and background, and,
// for any cell of a row, whether the row has colours at all (a row without them is not drawn).
enum GridCellRole : int {
    PaletteTextRole = Qt::UserRole + 1,
    PaletteBackRole,
    RowHasColoursRole,
};

// A grid model's horizontal header: the column headings, centred.
QVariant GridHeading(const QStringList &headings, int section, Qt::Orientation orientation, int role);

// The grid's own rows, added one by one with their texts: a row holds a text per existing column and,
// once given one, its colour record. The grid shows them while it shows no other model.
class CColorRowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    ~CColorRowModel() override;

    // A row with these texts (those past the last column are dropped) and no colour record, at index.
    void InsertRow(int index, const QStringList &texts);
    void RemoveRow(int index);
    void Clear();
    // The row's colour record, or none; the row owns it.
    RowColors *Colors(int row) const;
    void SetColors(int row, std::unique_ptr<RowColors> colors);
    // Detaches the row's record and frees it, so that the row draws nothing from then on.
    void DropColors(int row);
    bool SetText(int row, int column, const QString &text);
    QString Text(int row, int column) const;
    // New columns in front of the existing ones, whose headings and texts move right.
    void InsertColumnsInFront(const QStringList &headings);
    void SetColumnCount(int columns);
    // Tells the view that a row's colours changed.
    void ColoursChanged(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row
    {
        QStringList Texts;
        std::unique_ptr<RowColors> Colors;
    };
    std::vector<Row> m_rows;
    QStringList m_headings;
};
