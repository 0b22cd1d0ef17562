/*
 * Keeps a flat table in memory and serves it to Qt views: headings, and rows that each own their
 * texts and an optional colour record. Structural changes run between Qt's begin and end calls,
 * and SetText and SetColors emit dataChanged afterwards, so attached views can follow. A row may
 * hold fewer texts than there are columns; reading the gap gives an empty string. InsertRow,
 * RemoveRow, SetColors and DropColors use the row index unchecked, so the caller must pass a valid
 * one.
 */
#include "controls/ColorRowModel.h"

#include "controls/ColorListCtrl.h"

CColorRowModel::~CColorRowModel() = default;

void CColorRowModel::InsertRow(int index, const QStringList &texts)
{
    beginInsertRows({}, index, index);
    Row row;
    // Texts beyond the headings are cut off, so columns must exist first: with 3 headings, 5 texts
    // keep the first 3.
    row.Texts = texts.mid(0, m_headings.size());
    m_rows.insert(m_rows.begin() + index, std::move(row));
    endInsertRows();
}

void CColorRowModel::RemoveRow(int index)
{
    beginRemoveRows({}, index, index);
    m_rows.erase(m_rows.begin() + index);
    endRemoveRows();
}

void CColorRowModel::Clear()
{
    // The range given to Qt is inclusive, so an empty table would announce rows 0 to -1.
    if (m_rows.empty())
        return;
    beginRemoveRows({}, 0, static_cast<int>(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
}

RowColors *CColorRowModel::Colors(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    // The row keeps ownership; the pointer dies when its record is replaced or dropped or the row
    // is removed.
    return m_rows[static_cast<size_t>(row)].Colors.get();
}

void CColorRowModel::SetColors(int row, std::unique_ptr<RowColors> colors)
{
    m_rows[static_cast<size_t>(row)].Colors = std::move(colors);
    ColoursChanged(row);
}

void CColorRowModel::DropColors(int row)
{
    // Detached before it is destroyed, so that a paint in between finds no record.
    std::unique_ptr<RowColors> colors = std::move(m_rows[static_cast<size_t>(row)].Colors);
    colors.reset();
}

bool CColorRowModel::SetText(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return false;
    QStringList &texts = m_rows[static_cast<size_t>(row)].Texts;
    // Pads a short row up to the column: with 1 text and column 3, three empty texts are added.
    while (texts.size() <= column)
        texts << QString();
    texts[column] = text;
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
    return true;
}

QString CColorRowModel::Text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return QString();
    return m_rows[static_cast<size_t>(row)].Texts.value(column);
}

void CColorRowModel::InsertColumnsInFront(const QStringList &headings)
{
    if (headings.isEmpty())
        return;
    beginInsertColumns({}, 0, static_cast<int>(headings.size()) - 1);
    m_headings = headings + m_headings;
    for (Row &row : m_rows) {
        // Texts exist only for columns that existed; the moved ones keep their places after the new ones.
        if (!row.Texts.isEmpty()) {
            // With 2 new headings, the texts "a", "b" become "", "", "a", "b".
            QStringList moved(headings.size());
            row.Texts = moved + row.Texts;
        }
    }
    endInsertColumns();
}

void CColorRowModel::SetColumnCount(int columns)
{
    beginResetModel();
    // Shrinking discards the texts of the removed columns for good; growing leaves rows short.
    m_headings.resize(std::max(columns, 0));
    for (Row &row : m_rows)
        row.Texts = row.Texts.mid(0, m_headings.size());
    endResetModel();
}

void CColorRowModel::ColoursChanged(int row)
{
    // Without columns there is no valid last cell to name in the signal.
    if (columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {PaletteTextRole, PaletteBackRole});
}

int CColorRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CColorRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant CColorRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Row &row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.Texts.value(index.column());
    case RowHasColoursRole:
        return row.Colors != nullptr;
    case PaletteTextRole:
    case PaletteBackRole:
        // An invalid value means no colour is recorded, which differs from palette index 0, a real
        // colour. Columns past the record's slots get it too.
        if (!row.Colors || index.column() >= row.Colors->SlotCount)
            return {};
        return role == PaletteTextRole ? row.Colors->TextColors[index.column()]
                                       : row.Colors->BackColors[index.column()];
    default:
        return {};
    }
}

QVariant GridHeading(const QStringList &headings, int section, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= headings.size())
        return {};
    if (role == Qt::DisplayRole)
        return headings[section];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

QVariant CColorRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GridHeading(m_headings, section, orientation, role);
}
