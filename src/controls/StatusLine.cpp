#include "controls/StatusLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

CStatusLine::CStatusLine(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
    , m_progress(new QProgressBar(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(8);
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_text, 1);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(160);
    m_progress->hide();
    layout->addWidget(m_progress);
}

void CStatusLine::ShowText(const QString &text)
{
    m_text->setText(text);
    m_progress->hide();
}

void CStatusLine::ShowProgress(const QString &text, int done, int total)
{
    m_text->setText(text);
    m_progress->setRange(0, total > 0 ? total : 1);
    m_progress->setValue(total > 0 ? done : 0);
    m_progress->show();
}

QString CStatusLine::Text() const
{
    return m_text->text();
}

bool CStatusLine::ProgressShown() const
{
    return !m_progress->isHidden();
}

int CStatusLine::ProgressValue() const
{
    return m_progress->value();
}

void CStatusLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Activated();
    QWidget::mouseReleaseEvent(event);
}
