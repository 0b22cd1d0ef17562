#include "controls/ColorListCtrl.h"

#include "controls/ColorRowModel.h"
#include "controls/GridGeometry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QToolTip>

#include <algorithm>
#include <set>

namespace {

QColor Inverted(const QColor &color)
{
    return QColor(255 - color.red(), 255 - color.green(), 255 - color.blue());
}

} // namespace

QColor GetPaletteColor(int32_t index)
{
    // The desktop's colours, read now so that a change of scheme shows at the next paint.
    const QPalette palette = QApplication::palette();
    switch (index) {
    case DEF_BACKGROUND:
        return palette.color(QPalette::Active, QPalette::Base);
    case DEF_TEXT:
        return palette.color(QPalette::Active, QPalette::Text);
    case DEF_SELBACKGROUND:
        return palette.color(QPalette::Active, QPalette::Highlight);
    case DEF_SELTEXT:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case DEF_DESELBACKGROUND:
        return palette.color(QPalette::Inactive, QPalette::Highlight);
    case DEF_DESELTEXT:
        // Text rather than HighlightedText: this colour also draws the column separators on the
        // white list, where most desktops' highlighted-text white would not show.
        return palette.color(QPalette::Inactive, QPalette::Text);
    default:
        break;
    }
    static constexpr QRgb fixedColors[] = {
        qRgb(0, 0, 0),       qRgb(0, 0, 255),     qRgb(0, 255, 0),     qRgb(0, 255, 255),
        qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0),   qRgb(255, 255, 255),
        qRgb(0, 0, 128),     qRgb(0, 128, 0),     qRgb(0, 128, 128),   qRgb(128, 0, 0),
        qRgb(128, 0, 128),   qRgb(128, 128, 0),   qRgb(128, 128, 128), qRgb(192, 192, 192),
        qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
    };
    if (index >= BLACK && index <= MIDDLEGRAY)
        return QColor(fixedColors[index - BLACK]);
    return QColor(fixedColors[DARKGREEN - BLACK]);
}

RowColors::RowColors(int32_t slotCount)
    : BackColors(std::make_unique<int32_t[]>(std::max(slotCount, 0)))
    , TextColors(std::make_unique<int32_t[]>(std::max(slotCount, 0)))
    , SlotCount(std::max(slotCount, 0))
{
    std::fill_n(BackColors.get(), SlotCount, int32_t{DEF_BACKGROUND});
    std::fill_n(TextColors.get(), SlotCount, int32_t{DEF_TEXT});
}

RowColors::~RowColors() = default;

RowLook ChooseRowLook(unsigned action, bool controlFocused, bool rowHasFocus, bool rowHighlighted)
{
    if (action & ODA_FOCUS) {
        if (!controlFocused)
            return RowLook::InactiveSelection;
        if (rowHasFocus)
            return RowLook::Focus;
        return rowHighlighted ? RowLook::Selected : RowLook::Normal;
    }
    if (action & ODA_SELECT) {
        if (!rowHighlighted)
            return RowLook::Normal;
        return controlFocused ? RowLook::Selected : RowLook::InactiveSelection;
    }
    if (!controlFocused)
        return rowHighlighted ? RowLook::InactiveSelection : RowLook::Normal;
    if (rowHasFocus)
        return RowLook::Focus;
    return rowHighlighted ? RowLook::Selected : RowLook::Normal;
}

CColorListCtrl::CColorListCtrl(int32_t capacity, QWidget *parent)
    : QTreeView(parent)
    , ColumnCapacity(capacity)
    , m_rows(new CColorRowModel(this))
{
    setModel(m_rows);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(0);
    header()->setDefaultAlignment(Qt::AlignCenter);

    // Qt's focus-in event does not say where the focus came from, and focusChanged is emitted
    // only after the focus events, so it still names the previous focus widget during them.
    m_focusTracking = connect(qApp, &QApplication::focusChanged, this,
                              [this](QWidget *, QWidget *now) { m_lastFocusWidget = now; });
    m_lastFocusWidget = QApplication::focusWidget();
}

CColorListCtrl::~CColorListCtrl()
{
    disconnect(m_focusTracking);
    DeleteAllRows();
}

int CColorListCtrl::InsertColumns(const QStringList *headings, const std::vector<uint8_t> *widthPercents)
{
    if (!headings || !widthPercents)
        return 1;
    const int count = static_cast<int>(headings->size());
    if (widthPercents->size() < static_cast<size_t>(count))
        return 1;
    if (count == 0)
        return 0;

    const int outerWidth = width();
    const int existing = columnCount();
    const std::vector<int> existingWidths = ColumnWidths();

    // The new columns go in front: the existing headings, widths and texts move right.
    m_rows->InsertColumnsInFront(headings->mid(0, count));
    for (int column = 0; column < count + existing; ++column) {
        const bool isNew = column < count;
        header()->resizeSection(column, isNew ? ColumnWidthFromPercent(outerWidth, (*widthPercents)[column])
                                              : existingWidths[column - count]);
    }
    return 0;
}

int CColorListCtrl::AddRow(const QStringList *texts, unsigned position)
{
    if (!texts)
        return -1;
    const int rowCount = m_rows->rowCount();
    if (texts->size() >= ColumnCapacity)
        return -1;
    const int index = position <= static_cast<unsigned>(rowCount) ? static_cast<int>(position) : rowCount;

    // Like the list's own subitems, texts exist only for columns that exist.
    m_rows->InsertRow(index, *texts);
    const QModelIndex added = m_rows->index(index, 0);
    selectionModel()->select(added, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (currentIndex().isValid() && currentIndex().row() == index)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);

    // The record is complete before the row carries it, so a paint never sees half a record. It has a
    // slot for every column, also when the grid has more columns than its capacity.
    m_rows->SetColors(index, std::make_unique<RowColors>(ColorSlotCount()));
    return index;
}

int CColorListCtrl::SetCellBackColor(int32_t colorIndex, int row, int column)
{
    return SetCellColor(&RowColors::BackColors, colorIndex, row, column);
}

int CColorListCtrl::SetCellTextColor(int32_t colorIndex, int row, int column)
{
    return SetCellColor(&RowColors::TextColors, colorIndex, row, column);
}

int CColorListCtrl::SetCellColor(std::unique_ptr<int32_t[]> RowColors::*colorSlots, int32_t colorIndex, int row,
                                 int column)
{
    RowColors *colors = GetRowColors(row);
    if (!colors || column < 0 || column >= colors->SlotCount)
        return 0;
    (colors->*colorSlots)[column] = colorIndex;
    InvalidateRow(row, false);
    return 1;
}

int CColorListCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= m_rows->rowCount())
        return 0;
    if (!m_rows->Colors(row))
        return 1;
    // Detached before it is destroyed, so that a paint in between finds no record.
    m_rows->DropColors(row);
    m_rows->RemoveRow(row);
    return 1;
}

int CColorListCtrl::DeleteAllRows()
{
    // Every record is detached and freed first, as DeleteRow does it row by row, so that a paint in
    // between finds none; then the rows go at once. Row by row from the top, each removal would move
    // every row after it: a grid of 500 rows took a tenth of a second. Rows without a record go too.
    for (int row = 0; row < m_rows->rowCount(); ++row)
        m_rows->DropColors(row);
    m_rows->Clear();
    return 1;
}

int CColorListCtrl::SelectRow(int row, int select)
{
    if (row == -1)
        return 0;
    InvalidateRow(row, true);
    if (row < 0 || row >= RowCount())
        return 0;
    // A single-selection list keeps one selected row; the focus row stays where it is.
    const auto command = (select ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Deselect)
                         | QItemSelectionModel::Rows;
    selectionModel()->select(model()->index(row, 0), command);
    InvalidateRow(row, true);
    return 1;
}

RowColors *CColorListCtrl::GetRowColors(int row) const
{
    return model() == m_rows ? m_rows->Colors(row) : nullptr;
}

const RowColors *CColorListCtrl::ColoursToDraw(int row, RowColors &scratch) const
{
    if (model() == m_rows)
        return GetRowColors(row);
    const QAbstractItemModel *shown = model();
    if (!shown || !shown->index(row, 0).data(RowHasColoursRole).toBool())
        return nullptr;
    // Slots past the model's columns keep the defaults.
    for (int column = 0; column < std::min(scratch.SlotCount, columnCount()); ++column) {
        const QModelIndex cell = shown->index(row, column);
        const QVariant text = cell.data(PaletteTextRole);
        const QVariant back = cell.data(PaletteBackRole);
        if (text.isValid())
            scratch.TextColors[column] = text.toInt();
        if (back.isValid())
            scratch.BackColors[column] = back.toInt();
    }
    return &scratch;
}

QRect CColorListCtrl::GetRowRect(int row) const
{
    if (row < 0 || row >= RowCount() || columnCount() == 0)
        return QRect();
    const QRect firstCell = visualRect(model()->index(row, 0));
    return QRect(-header()->offset(), firstCell.top(), header()->length(), firstCell.height());
}

QRect CColorListCtrl::GetCellRect(int row, int column, bool outer) const
{
    const QRect rowRect = GetRowRect(row);
    if (rowRect.isNull())
        return QRect();
    const SlotSpan span = ColumnSlotSpan(ColumnWidths(), rowRect.left(), column);
    const QRect cell(span.Left, rowRect.top(), span.Width, rowRect.height());
    return outer ? cell : cell.adjusted(1, 1, -1, -1);
}

void CColorListCtrl::InvalidateRow(int row, bool erase)
{
    // Qt fills every update region with the view's background before painting, so there is
    // no separate erase to ask for.
    Q_UNUSED(erase);
    const QRect strip = RowStrip(row);
    if (!strip.isEmpty())
        viewport()->update(strip);
}

void CColorListCtrl::RedrawFocusAndSelection()
{
    QRegion region;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        region += RowStrip(current.row());
    for (int row = 0; row < RowCount(); ++row) {
        if (RowIsSelected(row))
            region += RowStrip(row);
    }
    if (!region.isEmpty())
        viewport()->repaint(region);
}

void CColorListCtrl::ShowModel(QAbstractItemModel *shown)
{
    setModel(shown ? shown : m_rows);
}

int CColorListCtrl::RowCount() const
{
    return model()->rowCount();
}

int CColorListCtrl::columnCount() const
{
    return model()->columnCount();
}

QString CColorListCtrl::HeadingText(int column) const
{
    return model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString CColorListCtrl::GetItemText(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= columnCount())
        return QString();
    return model()->index(row, column).data(Qt::DisplayRole).toString();
}

int CColorListCtrl::SetItemText(int row, int column, const QString &text)
{
    return model() == m_rows && m_rows->SetText(row, column, text) ? 1 : 0;
}

int CColorListCtrl::FirstSelectedRow() const
{
    int first = -1;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        // A row's own state lives in its first column, whatever the selection behaviour.
        if (range.isValid() && range.left() == 0 && (first < 0 || range.top() < first))
            first = range.top();
    }
    return first;
}

void CColorListCtrl::HighlightRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    selectionModel()->setCurrentIndex(model()->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CColorListCtrl::SetFullRowSelection(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setAllColumnsShowFocus(on);
}

void CColorListCtrl::SetContextMenuHandler(std::function<void(const QPoint &)> handler)
{
    m_contextMenuHandler = std::move(handler);
}

void CColorListCtrl::drawRow(QPainter *painter, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Qt hands drawRow a const view; the control itself is never const.
    const_cast<CColorListCtrl *>(this)->HasDrawn = true;
    const int row = index.row();
    RowColors scratch(ColorSlotCount());
    const RowColors *colors = ColoursToDraw(row, scratch);
    if (!colors)
        return;

    // Qt repaints a row whole whenever its selection or focus changes, so every request draws
    // the entire row. The selection always shows, focused or not, and nothing is drop-highlighted.
    const bool controlFocused = ControlHasFocus();
    const QModelIndex current = currentIndex();
    const bool rowHasFocus = current.isValid() && current.row() == row;
    const bool rowHighlighted = RowIsSelected(row);
    const unsigned action = m_focusLostRow.isValid() && m_focusLostRow.row() == row ? ODA_FOCUS : ODA_DRAWENTIRE;
    PaintRow(*painter, row, *colors, ChooseRowLook(action, controlFocused, rowHasFocus, rowHighlighted));
}

void CColorListCtrl::PaintRow(QPainter &painter, int row, const RowColors &colors, RowLook look) const
{
    const QRect rowRect = GetRowRect(row);
    // The cells as GetCellRect gives them, the column widths taken once for the whole row.
    const std::vector<int> widths = ColumnWidths();
    const auto cell = [&](int column) {
        const SlotSpan span = ColumnSlotSpan(widths, rowRect.left(), column);
        return QRect(span.Left, rowRect.top(), span.Width, rowRect.height());
    };
    if (look == RowLook::Normal) {
        for (int column = 0; column < ColorSlotCount(); ++column) {
            const bool hasSlot = column < colors.SlotCount;
            const QRect outer = cell(column);
            painter.fillRect(outer, GetPaletteColor(hasSlot ? colors.BackColors[column] : DEF_BACKGROUND));
            DrawCellText(painter, outer.adjusted(1, 1, -1, -1), GetItemText(row, column),
                         GetPaletteColor(hasSlot ? colors.TextColors[column] : DEF_TEXT));
        }
        return;
    }

    const bool inactive = look == RowLook::InactiveSelection;
    const QColor fill = GetPaletteColor(inactive ? DEF_DESELBACKGROUND : DEF_SELBACKGROUND);
    const QColor text = GetPaletteColor(inactive ? DEF_DESELTEXT : DEF_SELTEXT);
    painter.fillRect(rowRect, fill);
    if (look == RowLook::Focus) {
        // The row was just filled with one colour, so inverting the frame's dots is drawing them
        // in the inverse of that colour.
        const std::vector<QPoint> dots = FocusFramePixels(rowRect);
        painter.setPen(Inverted(fill));
        painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
    }
    for (int column = 0; column < ColorSlotCount(); ++column)
        DrawCellText(painter, cell(column).adjusted(1, 1, -1, -1), GetItemText(row, column), text);
}

QString CColorListCtrl::CellDisplayText(int row, int column) const
{
    return ElidedText(GetItemText(row, column), GetCellRect(row, column, false).width());
}

QString CColorListCtrl::ElidedText(const QString &text, int room) const
{
    if (text.isEmpty() || room <= 0)
        return QString();
    return fontMetrics().elidedText(text, Qt::ElideRight, room, Qt::TextShowMnemonic);
}

QString CColorListCtrl::CellToolTip(int row, int column) const
{
    // A model may say more of a cell than its text (when a silent clock last answered).
    if (model()) {
        const QString own = model()->index(row, column).data(Qt::ToolTipRole).toString();
        if (!own.isEmpty())
            return own;
    }
    const QString text = GetItemText(row, column);
    return CellDisplayText(row, column) == text ? QString() : text;
}

void CColorListCtrl::DrawCellText(QPainter &painter, const QRect &inner, const QString &whole,
                                  const QColor &color) const
{
    const QString text = ElidedText(whole, inner.width());
    if (text.isEmpty())
        return;
    painter.save();
    painter.setClipRect(inner, Qt::IntersectClip);
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    painter.restore();
}

void CColorListCtrl::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);

    // The viewport begins below the header, so the separators run from its top to its bottom.
    QPainter painter(viewport());
    const QColor ink = GetPaletteColor(DEF_DESELTEXT);
    const QColor gap(Qt::white);
    const int bottom = viewport()->height();
    for (int x : SeparatorPositions(ColumnWidths(), header()->offset(), viewport()->width())) {
        for (int y = 0; y < bottom; y += SeparatorDashLength)
            painter.fillRect(x, y, 1, std::min(SeparatorDashLength, bottom - y), SeparatorPixelIsInk(y) ? ink : gap);
    }
}

void CColorListCtrl::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // Rows moved up or down carry their pieces of the separators along, out of step with the dots
    // that count from the top of the view; the lines are drawn again whole.
    if (dy == 0)
        return;
    const int height = viewport()->height();
    for (int x : SeparatorPositions(ColumnWidths(), header()->offset(), viewport()->width()))
        viewport()->update(QRect(x, 0, 1, height));
}

bool CColorListCtrl::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex hit = indexAt(help->pos());
    const int row = hit.isValid() ? hit.row() : -1;
    for (int column = 0; row >= 0 && column < columnCount(); ++column) {
        const QRect cell = GetCellRect(row, column, true);
        if (cell.contains(help->pos())) {
            const QString whole = CellToolTip(row, column);
            if (!whole.isEmpty()) {
                QToolTip::showText(help->globalPos(), whole, viewport(), cell);
                return true;
            }
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void CColorListCtrl::focusInEvent(QFocusEvent *event)
{
    m_focusLostRow = QPersistentModelIndex();
    const bool hadCurrentRow = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    // Qt makes the first row the focus row of a list that gets the focus without one, and the focus
    // look would show it as picked: a row is picked by the operator alone.
    if (!hadCurrentRow && FirstSelectedRow() < 0)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    if (!isAncestorOf(m_lastFocusWidget))
        RedrawFocusAndSelection();
}

void CColorListCtrl::focusOutEvent(QFocusEvent *event)
{
    // The focus has already moved when this arrives. Qt's own handling repaints the whole view;
    // a move into the control's own header changes no row's look, so nothing is repainted then.
    if (isAncestorOf(QApplication::focusWidget())) {
        event->accept();
        return;
    }
    QTreeView::focusOutEvent(event);
    const QModelIndex current = currentIndex();
    m_focusLostRow = current.isValid() ? QPersistentModelIndex(model()->index(current.row(), 0)) : QPersistentModelIndex();
    RedrawFocusAndSelection();
}

void CColorListCtrl::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    if (HasDrawn)
        repaint();
}

void CColorListCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    // The click memory; the list's own mouse handling does the selecting on a row. A click beside the
    // rows leaves no row picked, where the list itself would keep its selection.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex hit = indexAt(event->position().toPoint());
        SelectedRow = hit.isValid() ? hit.row() : -1;
        if (!hit.isValid()) {
            clearSelection();
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
}

void CColorListCtrl::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_contextMenuHandler) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    m_contextMenuHandler(event->globalPos());
    event->accept();
}

int CColorListCtrl::ColorSlotCount() const
{
    return std::max(ColumnCapacity, static_cast<int32_t>(columnCount()));
}

bool CColorListCtrl::ControlHasFocus() const
{
    return QApplication::focusWidget() == this;
}

bool CColorListCtrl::RowIsSelected(int row) const
{
    // A row's own state lives in its first column, whatever the selection behaviour.
    return selectionModel()->isSelected(model()->index(row, 0));
}

std::vector<int> CColorListCtrl::ColumnWidths() const
{
    std::vector<int> widths;
    const int columns = header()->count();
    widths.reserve(columns);
    for (int column = 0; column < columns; ++column)
        widths.push_back(header()->sectionSize(column));
    return widths;
}

QRect CColorListCtrl::RowStrip(int row) const
{
    // The row's cells and the colour slots drawn past the last column, to the viewport's edge.
    const QRect rowRect = GetRowRect(row);
    if (rowRect.isNull())
        return QRect();
    return rowRect.united(QRect(0, rowRect.top(), viewport()->width(), rowRect.height()));
}
