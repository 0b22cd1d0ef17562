#include "controls/IPAddressCtrl.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace {

constexpr int FieldCount = 4;
constexpr int FieldDigits = 3;
constexpr int FieldMaximum = 255;
// Room for a pasted address with blanks around it; a field itself keeps three digits at most.
constexpr int PasteLength = 32;

bool IsFieldNumber(const QString &text)
{
    return !text.isEmpty() && text.size() <= FieldDigits
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A number above 255 becomes 255 as it is typed, as in the platform's own control, rather than
// being taken as something else later.
QString Clamped(const QString &digits)
{
    return digits.toInt() > FieldMaximum ? QString::number(FieldMaximum) : digits;
}

// The fields of a pasted address such as "10.20.30.40" or a tail of one ("30.40"), clamped; empty
// when the text is no such address.
QStringList PastedFields(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() < 2 || parts.size() > FieldCount)
        return {};
    QStringList fields;
    for (const QString &part : parts) {
        if (!IsFieldNumber(part))
            return {};
        fields << Clamped(part);
    }
    return fields;
}

// A whole address fills all four fields wherever it was pasted; a tail fills the fields from the
// one it was pasted into.
int FirstPastedField(int pastedInto, qsizetype fieldCount)
{
    return fieldCount == FieldCount ? 0 : pastedInto;
}

class AddressFieldValidator : public QValidator
{
public:
    AddressFieldValidator(int index, QObject *parent)
        : QValidator(parent)
        , m_index(index)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        // A text with dots is an address being pasted; the control spreads it over the fields at once.
        if (input.contains(u'.')) {
            const QStringList fields = PastedFields(input);
            const bool fits = !fields.isEmpty() && FirstPastedField(m_index, fields.size()) + fields.size() <= FieldCount;
            return fits ? Intermediate : Invalid;
        }
        if (input.isEmpty())
            return Acceptable;
        if (!IsFieldNumber(input))
            return Invalid;
        input = Clamped(input);
        pos = std::min(pos, static_cast<int>(input.size()));
        return Acceptable;
    }

private:
    int m_index;
};

} // namespace

CIPAddressCtrl::CIPAddressCtrl(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    layout->setContentsMargins(frame, frame, frame, frame);
    layout->setSpacing(0);
    for (int i = 0; i < FieldCount; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto *field = new QLineEdit(this);
        field->setValidator(new AddressFieldValidator(i, field));
        field->setMaxLength(PasteLength);
        field->setAlignment(Qt::AlignCenter);
        field->setFrame(false);
        field->installEventFilter(this);
        // Tab enters the control at its first field and leaves it from any field.
        if (i > 0)
            field->setFocusPolicy(Qt::ClickFocus);
        layout->addWidget(field, 1);
        m_fields[i] = field;
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) { OnFieldEdited(i, text); });
    }
    // A stop of the dialog's tab chain as a whole; the focus itself goes to the first field.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_fields[0]);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void CIPAddressCtrl::OnFieldEdited(int index, const QString &text)
{
    if (text.contains(u'.')) {
        const QStringList fields = PastedFields(text);
        const int first = FirstPastedField(index, fields.size());
        for (int k = 0; k < fields.size(); ++k)
            m_fields[first + k]->setText(fields[k]);
        MoveTo(first + static_cast<int>(fields.size()) - 1, false);
        return;
    }
    // Three digits complete a field, as in the platform's own address control.
    if (index < FieldCount - 1 && text.size() == FieldDigits && m_fields[index]->cursorPosition() == FieldDigits) {
        MoveTo(index + 1, true);
        m_advancedInto = index + 1;
    }
}

void CIPAddressCtrl::MoveTo(int index, bool selectAll)
{
    QLineEdit *field = m_fields[index];
    field->setFocus(Qt::OtherFocusReason);
    if (selectAll)
        field->selectAll();
    else
        field->end(false);
}

bool CIPAddressCtrl::eventFilter(QObject *watched, QEvent *event)
{
    const auto found = std::find(m_fields.begin(), m_fields.end(), watched);
    if (found == m_fields.end())
        return QWidget::eventFilter(watched, event);
    const int index = static_cast<int>(found - m_fields.begin());
    QLineEdit *field = *found;

    if (event->type() == QEvent::FocusOut)
        m_advancedInto = -1;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update(); // the frame shows the focus
    if (event->type() != QEvent::KeyPress)
        return false;

    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Backtab && index > 0) {
        // Back out of the control from where Tab came in, not into its first field.
        m_fields[0]->setFocus(Qt::BacktabFocusReason);
        QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, key->modifiers());
        QCoreApplication::sendEvent(m_fields[0], &backtab);
        return true;
    }
    const int advancedInto = std::exchange(m_advancedInto, -1);
    if (key->text() == QStringLiteral(".")) {
        // Only a filled field is left with "."; an empty one keeps the focus, as in the platform's control.
        if (index < FieldCount - 1 && index != advancedInto && !field->text().isEmpty())
            MoveTo(index + 1, true);
        return true;
    }
    if (key->key() == Qt::Key_Backspace && index > 0 && field->cursorPosition() == 0 && !field->hasSelectedText()) {
        MoveTo(index - 1, false);
        return true;
    }
    return false;
}

void CIPAddressCtrl::FocusFirstBlankField()
{
    for (int i = 0; i < FieldCount; ++i) {
        if (!FieldNumber(i)) {
            MoveTo(i, false);
            return;
        }
    }
}

std::optional<int> CIPAddressCtrl::FieldNumber(int index) const
{
    bool number = false;
    const int value = m_fields[index]->text().toInt(&number);
    return number ? std::optional<int>(value) : std::nullopt;
}

void CIPAddressCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    if (isAncestorOf(QApplication::focusWidget()))
        frame.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
}

int CIPAddressCtrl::GetAddress(std::array<uint8_t, 4> &bytes) const
{
    int filled = 0;
    for (int i = 0; i < FieldCount; ++i) {
        const std::optional<int> value = FieldNumber(i);
        // A text set from outside the keyboard is not checked as it arrives; it is clamped here too.
        bytes[i] = value ? static_cast<uint8_t>(std::clamp(*value, 0, FieldMaximum)) : 0;
        filled += value ? 1 : 0;
    }
    return filled;
}

void CIPAddressCtrl::SetAddress(const std::array<uint8_t, 4> &bytes)
{
    for (int i = 0; i < FieldCount; ++i)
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
