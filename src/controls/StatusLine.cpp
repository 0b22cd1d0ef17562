/*
 * Shows current events side by side from the left, newest first, and one reading at the right end.
 * The public calls change m_events or m_reading and ask for a repaint; a kind has at most one
 * event at a time. Layout turns that state into areas, and painting, tooltips, clicks and the area
 * queries all go through it, so they agree on what is where. Its results point into m_events and
 * m_reading and hold only until the events change.
 */
#include "controls/StatusLine.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int Margin = 6;
constexpr int Spacing = 14;
constexpr int BarGap = 8;
constexpr int BarWidth = 120;
// Narrower than this, an event is left out rather than shown as "…" alone.
constexpr int SmallestEntry = 40;

const QColor FailureColor(204, 0, 0);

} // namespace

CStatusLine::CStatusLine(QWidget *parent)
    : QWidget(parent)
{
    m_reading.Kind = StatusKind::Notice;
}

// Besides the older entry of the same kind, this drops the events of other kinds that do not stay.
// An empty text therefore only clears: it adds nothing, but those events go all the same.
void CStatusLine::ShowText(const QString &text, StatusKind kind, bool failure)
{
    std::erase_if(m_events, [kind](const Entry &entry) { return entry.Kind == kind || !Stays(entry); });
    if (!text.isEmpty())
        m_events.insert(m_events.begin(), Entry{kind, text, failure, false, 0, 0});
    update();
}

bool CStatusLine::Stays(const Entry &entry)
{
    // A failure, a write run's entry and the watch's summary outlive newer events of other kinds; plain
    // events do not.
    return entry.Failure || entry.Kind == StatusKind::Writing || entry.Kind == StatusKind::Alarms;
}

void CStatusLine::Remove(StatusKind kind)
{
    std::erase_if(m_events, [kind](const Entry &entry) { return entry.Kind == kind; });
    update();
}

void CStatusLine::ShowProgress(const QString &text, int done, int total)
{
    // A total of 0 or less becomes 0 of 1, an empty bar, because Qt takes a range from 0 to 0 as a
    // busy indicator.
    const Entry progress{StatusKind::Writing, text, false, true, total > 0 ? done : 0, total > 0 ? total : 1};
    const auto running = std::find_if(m_events.begin(), m_events.end(),
                                      [](const Entry &entry) { return entry.Kind == StatusKind::Writing; });
    if (running != m_events.end() && running->Progress)
        *running = progress; // an update of the same run keeps its place and the events beside it
    else {
        // A Writing entry without a bar came from ShowText. It gives way, and the progress goes to
        // the front, where Text() reads it.
        if (running != m_events.end())
            m_events.erase(running);
        m_events.insert(m_events.begin(), progress);
    }
    update();
}

// The total also decides on the bar: negative means text alone, 0 an empty bar (0 of 1), and 2 of
// 5 is taken as it is. With an empty text Layout leaves the reading out whatever the numbers.
void CStatusLine::ShowReading(const QString &text, int done, int total)
{
    m_reading.Text = text;
    m_reading.Progress = total >= 0;
    m_reading.Total = total > 0 ? total : 1;
    m_reading.Done = total > 0 ? done : 0;
    update();
}

void CStatusLine::ClearReading()
{
    ShowReading(QString(), 0, -1);
}

QString CStatusLine::Text() const
{
    return m_events.empty() ? QString() : m_events.front().Text;
}

QString CStatusLine::Text(StatusKind kind) const
{
    const Entry *entry = Find(kind);
    return entry ? entry->Text : QString();
}

bool CStatusLine::IsFailure(StatusKind kind) const
{
    const Entry *entry = Find(kind);
    return entry && entry->Failure;
}

QString CStatusLine::ReadingText() const
{
    return m_reading.Text;
}

bool CStatusLine::ProgressShown() const
{
    const Entry *entry = Find(StatusKind::Writing);
    return entry && entry->Progress;
}

int CStatusLine::ProgressValue() const
{
    const Entry *entry = Find(StatusKind::Writing);
    return entry && entry->Progress ? entry->Done : 0;
}

bool CStatusLine::ReadingProgressShown() const
{
    return !m_reading.Text.isEmpty() && m_reading.Progress;
}

QRect CStatusLine::EventRect(StatusKind kind) const
{
    // The reading is told apart by its address, not its kind: it carries Notice, so a search by
    // kind alone could return its area for a Notice event.
    for (const Placed &placed : Layout())
        if (placed.Shown != &m_reading && placed.Shown->Kind == kind)
            return placed.Area;
    return QRect();
}

QSize CStatusLine::sizeHint() const
{
    return QSize(400, fontMetrics().height() + 8);
}

const CStatusLine::Entry *CStatusLine::Find(StatusKind kind) const
{
    const auto found = std::find_if(m_events.begin(), m_events.end(),
                                    [kind](const Entry &entry) { return entry.Kind == kind; });
    return found == m_events.end() ? nullptr : &*found;
}

int CStatusLine::NaturalWidth(const Entry &entry) const
{
    // The advance is rounded down; eliding needs the pixel that it left out, or the text loses its end.
    return fontMetrics().horizontalAdvance(entry.Text) + 1 + (entry.Progress ? BarGap + BarWidth : 0);
}

// The reading, if shown, comes first in the list, then the events from left to right; paintEvent
// relies on this order. In a control 412 wide, a reading of natural width 250 is cut to 200 and
// takes x 206 to 405, leaving the events 6 to 191. An event of 100 takes 6 to 105, the next starts
// at 120 and gets at most 72, and a third has no room.
std::vector<CStatusLine::Placed> CStatusLine::Layout() const
{
    std::vector<Placed> placed;
    const QRect inside = rect().adjusted(Margin, 0, -Margin, 0);
    int right = inside.right() + 1;
    if (!m_reading.Text.isEmpty()) {
        // The reading keeps at most half the line, so that the events always have room.
        const int width = std::min(NaturalWidth(m_reading), inside.width() / 2);
        placed.push_back({&m_reading, QRect(right - width, inside.top(), width, inside.height())});
        right -= width + Spacing;
    }
    int left = inside.left();
    for (const Entry &entry : m_events) {
        const int room = right - left;
        if (room < SmallestEntry)
            break;
        const int width = std::min(NaturalWidth(entry), room);
        placed.push_back({&entry, QRect(left, inside.top(), width, inside.height())});
        left += width + Spacing;
    }
    return placed;
}

// The bar needs an area wider than 120 + 8 + 40 = 168 pixels; otherwise it is dropped and the text
// gets the whole area.
bool CStatusLine::HasBar(const Entry &entry, const QRect &area)
{
    return entry.Progress && area.width() > BarWidth + BarGap + SmallestEntry;
}

// Must use the same HasBar test as DrawEntry, or the text would be cut for a different width than
// it is drawn in.
QString CStatusLine::ShownText(const Entry &entry, const QRect &area) const
{
    const int textWidth = area.width() - (HasBar(entry, area) ? BarWidth + BarGap : 0);
    return fontMetrics().elidedText(entry.Text, Qt::ElideRight, textWidth);
}

QString CStatusLine::ShownText(StatusKind kind) const
{
    for (const Placed &placed : Layout())
        if (placed.Shown != &m_reading && placed.Shown->Kind == kind)
            return ShownText(*placed.Shown, placed.Area);
    return QString();
}

void CStatusLine::DrawEntry(QPainter &painter, const Entry &entry, const QRect &area) const
{
    QRect textArea = area;
    if (HasBar(entry, area)) {
        QStyleOptionProgressBar bar;
        bar.initFrom(this);
        bar.rect = QRect(area.right() + 1 - BarWidth, area.top() + 4, BarWidth, area.height() - 8);
        bar.minimum = 0;
        bar.maximum = entry.Total;
        bar.progress = entry.Done;
        bar.textVisible = false;
        style()->drawControl(QStyle::CE_ProgressBar, &bar, &painter, this);
        // The bar sits at the right end of the area, so the text stops BarGap pixels before it.
        textArea.setRight(bar.rect.left() - BarGap);
    }
    painter.setPen(entry.Failure ? FailureColor : palette().color(QPalette::WindowText));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText(entry, area));
}

void CStatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const std::vector<Placed> placed = Layout();
    // The last part placed has nothing to its right except the reading, so its line is drawn only
    // when a reading is shown. If the reading is the only part, the loop skips it by address.
    const QRect lastEvent = placed.empty() ? QRect() : placed.back().Area;
    const bool readingShown = !placed.empty() && placed.front().Shown == &m_reading;
    for (const Placed &part : placed) {
        DrawEntry(painter, *part.Shown, part.Area);
        // A thin line between an event and the part to its right.
        if (part.Shown != &m_reading && (part.Area != lastEvent || readingShown)) {
            // The middle of the 14-pixel gap: an area ending at x 105 has its line at 113.
            const int x = part.Area.right() + 1 + Spacing / 2;
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(x, 4, x, height() - 5);
        }
    }
}

bool CStatusLine::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // The whole text of the part under the pointer, which may be shown cut short.
    const auto *help = static_cast<QHelpEvent *>(event);
    for (const Placed &part : Layout()) {
        if (part.Area.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), part.Shown->Text, this, part.Area);
            return true;
        }
    }
    // Between the parts there is nothing to tell, so a tip still open from another part is closed.
    QToolTip::hideText();
    event->ignore();
    return true;
}

void CStatusLine::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    for (const Placed &part : Layout()) {
        if (part.Shown == &m_reading || !part.Area.contains(event->position().toPoint()))
            continue;
        // Copied, because erasing below moves or destroys the entry that part.Shown points to. For
        // the same reason the loop ends after one hit: a slot connected to the signals may change
        // the events as well.
        const StatusKind kind = part.Shown->Kind;
        // Writing and Alarms are tested before Failure, so a click on a failed one emits its
        // signal and leaves the entry in place. Other failures go away on a click; plain events
        // and the reading do not react.
        if (kind == StatusKind::Writing) {
            emit Activated();
        } else if (kind == StatusKind::Alarms) {
            emit AlarmsActivated();
        } else if (part.Shown->Failure) {
            // The operator has seen it.
            std::erase_if(m_events, [kind](const Entry &entry) { return entry.Kind == kind; });
            update();
        }
        return;
    }
}
