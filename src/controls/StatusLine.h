#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The one line under the console's controls: what the console is doing or has just done, with a
// progress bar while something runs. A click on the line emits Activated.
class CStatusLine : public QWidget
{
    Q_OBJECT

public:
    explicit CStatusLine(QWidget *parent = nullptr);

    // The text alone; the progress bar goes.
    void ShowText(const QString &text);
    // The text with a bar at done of total.
    void ShowProgress(const QString &text, int done, int total);
    QString Text() const;
    bool ProgressShown() const;
    int ProgressValue() const;

signals:
    void Activated();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_text = nullptr;
    QProgressBar *m_progress = nullptr;
};
