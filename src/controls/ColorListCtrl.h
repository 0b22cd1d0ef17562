#pragma once

#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Palette indices of the grid's colours. 0 to 5 follow the desktop's colours at drawing time.
enum PaletteIndex : int32_t {
    DEF_BACKGROUND = 0,
    DEF_TEXT = 1,
    DEF_SELBACKGROUND = 2,
    DEF_SELTEXT = 3,
    DEF_DESELBACKGROUND = 4,
    DEF_DESELTEXT = 5,
    BLACK = 6,
    BLUE = 7,
    GREEN = 8,
    CYAN = 9,
    RED = 10,
    MANGENTA = 11,
    YELLOW = 12,
    WHITE = 13,
    DARKBLUE = 14,
    DARKGREEN = 15,
    BLUEGREEN = 16,
    BROWN = 17,
    PURPUR = 18,
    OLIV = 19,
    DARKGRAY = 20,
    LIGHTGRAY = 21,
    LIGHTBLUE = 22,
    DARKWHITE = 23,
    MIDDLEGRAY = 24,
};

// The colour of a palette index; any index outside 0 to 24 gives DARKGREEN.
QColor GetPaletteColor(int32_t index);

// The colour record of one grid row: a background and a text palette index per column slot.
class RowColors
{
public:
    explicit RowColors(int32_t slotCount);
    virtual ~RowColors();

    int32_t SavedItemData = 0;
    std::unique_ptr<int32_t[]> BackColors; // DEF_BACKGROUND in every slot at first
    std::unique_ptr<int32_t[]> TextColors; // DEF_TEXT in every slot at first
    int32_t SlotCount = 0;
};

// What a row is drawn for, as bits: the whole row, a change of selection, a change of focus.
enum DrawAction : unsigned {
    ODA_DRAWENTIRE = 0x1,
    ODA_SELECT = 0x2,
    ODA_FOCUS = 0x4,
};

enum class RowLook { Normal, Selected, Focus, InactiveSelection };

// The look a row is drawn in, from the draw action bits and the row's and control's states.
RowLook ChooseRowLook(unsigned action, bool controlFocused, bool rowHasFocus, bool rowHighlighted);

class CColorRowModel;

// The device grid: a report list that draws every row itself, cell by cell, in per-cell palette
// colours, with dotted separators between the columns. It shows a model whose cells give their texts and
// palette colours (the roles of ColorRowModel.h); until it is given one, its own rows, which the row
// operations below fill. Call it on the user-interface thread only.
class CColorListCtrl : public QTreeView
{
    Q_OBJECT

public:
    explicit CColorListCtrl(int32_t capacity, QWidget *parent = nullptr);
    ~CColorListCtrl() override;

    int32_t ColumnCapacity;
    bool HasDrawn = false;
    int32_t SelectedRow = 10000; // last clicked row; 10000 no row, -1 a click beside the rows

    // Columns with centred headings, each (outer width - 20) * percent / 100 pixels wide.
    // Returns 0, or 1 when either list is missing.
    int InsertColumns(const QStringList *headings, const std::vector<uint8_t> *widthPercents);
    // Adds a row with these texts at position (-1 or past the end appends); returns its index, or -1
    // when texts is missing or holds ColumnCapacity texts or more.
    int AddRow(const QStringList *texts, unsigned position);
    int SetCellBackColor(int32_t colorIndex, int row, int column);
    int SetCellTextColor(int32_t colorIndex, int row, int column);
    int DeleteRow(int row);
    int DeleteAllRows();
    int SelectRow(int row, int select);
    RowColors *GetRowColors(int row) const;
    QRect GetRowRect(int row) const;
    QRect GetCellRect(int row, int column, bool outer) const;
    void InvalidateRow(int row, bool erase);
    void RedrawFocusAndSelection();

    // Shows this model (nullptr: the grid's own rows again); the grid does not own it.
    void ShowModel(QAbstractItemModel *shown);
    // The grid's own rows, which the row operations fill.
    CColorRowModel &Rows() { return *m_rows; }

    // The rows and columns shown, and a cell's text as the model gives it (for drawing and tooltips).
    int RowCount() const;
    int columnCount() const;
    QString HeadingText(int column) const;
    QString GetItemText(int row, int column) const;
    // Sets one cell's text of the grid's own rows; 0 when the row or column does not exist.
    int SetItemText(int row, int column, const QString &text);
    int FirstSelectedRow() const; // -1 when no row is selected
    bool RowIsSelected(int row) const;
    // A cell's text as drawn: cut short with "…" at its end when it does not fit the cell, never cut on
    // both sides or without a mark, so that it cannot read as another value.
    QString CellDisplayText(int row, int column) const;
    // The cell's tooltip: what its model says of it in Qt::ToolTipRole, or else the whole text of a cell
    // that shows it cut short, or else nothing.
    QString CellToolTip(int row, int column) const;
    // Selects row as the operator's click would: the row becomes the only selected one and the focus
    // row, so that the arrow keys go on from it.
    void HighlightRow(int row);
    void SetFullRowSelection(bool on);

    // Called with the global position of a context-menu request on the grid.
    void SetContextMenuHandler(std::function<void(const QPoint &)> handler);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    int SetCellColor(std::unique_ptr<int32_t[]> RowColors::*colorSlots, int32_t colorIndex, int row, int column);
    // The column slots a row is drawn and coloured in: the capacity, or every column when there are more.
    int ColorSlotCount() const;
    bool ControlHasFocus() const;
    // The colours a row is drawn in: its own record, or what a shown model gives; none draws nothing.
    const RowColors *ColoursToDraw(int row, RowColors &scratch) const;
    std::vector<int> ColumnWidths() const;
    QRect RowStrip(int row) const;
    void PaintRow(QPainter &painter, int row, const RowColors &colors, RowLook look) const;
    // Draws a cell's text, cut short with "…" when it does not fit, inside the cell's inner rectangle.
    void DrawCellText(QPainter &painter, const QRect &inner, const QString &whole, const QColor &color) const;
    QString ElidedText(const QString &text, int room) const;

    CColorRowModel *m_rows = nullptr;
    std::function<void(const QPoint &)> m_contextMenuHandler;
    QPointer<QWidget> m_lastFocusWidget; // the focus widget before the change being handled
    // The row that had the focus state when the control lost the focus: it is drawn for that focus
    // change until the control has the focus again.
    QPersistentModelIndex m_focusLostRow;
    QMetaObject::Connection m_focusTracking;
};
