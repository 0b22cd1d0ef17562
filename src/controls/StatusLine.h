#pragma once

#include <QWidget>

#include <vector>

// What an event on the status line is about. Each kind keeps its own newest event. Alarms is the watch's
// summary of the fleet ("告警 3 台（未确认 2）"), Watching what happens to the watch itself.
enum class StatusKind { Notice, Saving, Writing, Alarms, Watching };

// The one line under the console's controls. The reading's progress or outcome stands on its own part
// at the right; the events stand at the left, newest first, so that neither overwrites the other. A
// newer event replaces an older one of its kind; a plain event also goes with any newer event, while a
// failure (in red) stays until a newer event of its kind or a click on it, a write run's progress and
// summary stay until the next run, and the watch's summary until the next one or its removal. A click on
// the write run's entry emits Activated, one on the watch's summary AlarmsActivated.
class CStatusLine : public QWidget
{
    Q_OBJECT

public:
    explicit CStatusLine(QWidget *parent = nullptr);

    // An event; an empty text only takes the older events away as a newer one would.
    void ShowText(const QString &text, StatusKind kind = StatusKind::Notice, bool failure = false);
    // Takes the event of kind away, and nothing else.
    void Remove(StatusKind kind);
    // The write run's progress, with a bar at done of total; it takes the place of the run's entry.
    void ShowProgress(const QString &text, int done, int total);
    // The reading's progress, with a bar when total is not negative, or its outcome.
    void ShowReading(const QString &text, int done, int total);
    void ClearReading();

    // The newest event's text.
    QString Text() const;
    QString Text(StatusKind kind) const;
    bool IsFailure(StatusKind kind) const;
    QString ReadingText() const;
    // The write run's bar.
    bool ProgressShown() const;
    int ProgressValue() const;
    bool ReadingProgressShown() const;
    // Where an event of kind is drawn, or an empty rectangle; and its text as drawn there, cut short
    // with "…" when it does not fit.
    QRect EventRect(StatusKind kind) const;
    QString ShownText(StatusKind kind) const;
    QSize sizeHint() const override;

signals:
    void Activated();
    void AlarmsActivated();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Entry
    {
        StatusKind Kind = StatusKind::Notice;
        QString Text;
        bool Failure = false;
        bool Progress = false;
        int Done = 0;
        int Total = 0;
    };
    struct Placed
    {
        const Entry *Shown = nullptr;
        QRect Area;
    };

    std::vector<Placed> Layout() const;
    int NaturalWidth(const Entry &entry) const;
    static bool HasBar(const Entry &entry, const QRect &area);
    QString ShownText(const Entry &entry, const QRect &area) const;
    void DrawEntry(QPainter &painter, const Entry &entry, const QRect &area) const;
    const Entry *Find(StatusKind kind) const;
    // Whether an event stays when a newer one of another kind comes.
    static bool Stays(const Entry &entry);

    std::vector<Entry> m_events; // newest first
    Entry m_reading;             // empty text: no reading to tell of
};
