#include "controls/IPAddressCtrl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

CIPAddressCtrl::CIPAddressCtrl(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto *field = new QLineEdit(this);
        field->setValidator(new QIntValidator(0, 255, field));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setFrame(false);
        field->installEventFilter(this);
        layout->addWidget(field, 1);
        m_fields[i] = field;
        if (i < 3) {
            // Three digits complete a field, as in the platform's own address control.
            connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) {
                if (text.size() == 3)
                    m_fields[i + 1]->setFocus();
            });
        }
    }
    setFocusProxy(m_fields[0]);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

bool CIPAddressCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        for (int i = 0; i < 3; ++i) {
            if (watched == m_fields[i] && key->text() == QStringLiteral(".")) {
                m_fields[i + 1]->setFocus();
                m_fields[i + 1]->selectAll();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

int CIPAddressCtrl::GetAddress(std::array<uint8_t, 4> &bytes) const
{
    int filled = 0;
    for (int i = 0; i < 4; ++i) {
        bool number = false;
        const int value = m_fields[i]->text().toInt(&number);
        bytes[i] = number && value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : 0;
        filled += number ? 1 : 0;
    }
    return filled;
}

void CIPAddressCtrl::SetAddress(const std::array<uint8_t, 4> &bytes)
{
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setText(QString::number(bytes[i]));
}

void CIPAddressCtrl::ClearAddress()
{
    for (QLineEdit *field : m_fields)
        field->clear();
}

QString DottedDecimal(const std::array<uint8_t, 4> &bytes)
{
    return QString::asprintf("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}
