#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

class QLineEdit;

// An IPv4 address entry of four fields, each empty or a number from 0 to 255. Typing moves through
// the fields as in the platform's own address control: three digits or a "." move on, Backspace at
// the start of a field moves back, and a pasted "a.b.c.d" fills the fields. It has the frame of an edit
// and is one stop for Tab, entered at its first field.
class CIPAddressCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CIPAddressCtrl(QWidget *parent = nullptr);

    // The four fields as bytes (an empty field gives 0) and the number of fields that hold a number.
    int GetAddress(std::array<uint8_t, 4> &bytes) const;
    void SetAddress(const std::array<uint8_t, 4> &bytes);
    void ClearAddress();
    // Puts the focus into the first field that holds no number, for the operator to complete the address.
    void FocusFirstBlankField();
    // One field's text, for typing into it from tests and for a partly filled address.
    QLineEdit *Field(int index) const { return m_fields[index]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void OnFieldEdited(int index, const QString &text);
    void MoveTo(int index, bool selectAll);
    // The number a field holds, if any.
    std::optional<int> FieldNumber(int index) const;

    std::array<QLineEdit *, 4> m_fields{};
    // The field that three digits just moved the focus into, or -1. A "." typed right after belongs
    // to those digits and must not move on once more.
    int m_advancedInto = -1;
};

// "%d.%d.%d.%d" of the four bytes.
QString DottedDecimal(const std::array<uint8_t, 4> &bytes);
