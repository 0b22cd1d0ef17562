#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QLineEdit;

// An IPv4 address entry of four fields, each empty or a number from 0 to 255.
class CIPAddressCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CIPAddressCtrl(QWidget *parent = nullptr);

    // The four fields as bytes (an empty field gives 0) and the number of fields that hold a number.
    int GetAddress(std::array<uint8_t, 4> &bytes) const;
    void SetAddress(const std::array<uint8_t, 4> &bytes);
    void ClearAddress();
    // One field's text, for typing into it from tests and for a partly filled address.
    QLineEdit *Field(int index) const { return m_fields[index]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<QLineEdit *, 4> m_fields{};
};

// "%d.%d.%d.%d" of the four bytes.
QString DottedDecimal(const std::array<uint8_t, 4> &bytes);
