#pragma once

#include <QDialog>
#include <QString>

class CIPAddressCtrl;
class QLabel;

// The dialog "参数": one IPv4 address for the address menu's commands.
class CAddressDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAddressDlg(QWidget *parent = nullptr);

    // The text of static 1045; set before the dialog is shown.
    void SetLabel(const QString &label);
    // After "修 改": the address in dotted decimal.
    QString Result() const { return m_result; }
    CIPAddressCtrl &Address() const { return *m_address; }

public slots:
    // "修 改" or Enter: closes with the address once all four parts are filled; otherwise says that the
    // address is incomplete and stays open.
    void OnOK();

private:
    QLabel *m_label = nullptr;
    CIPAddressCtrl *m_address = nullptr;
    QString m_result;
};
