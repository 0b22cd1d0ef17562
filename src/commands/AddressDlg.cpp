/*
 * Builds the address dialog from its template and lets it close with an address only when all four
 * parts are filled. The constructor wires the change button to OnOK, which stores the text before
 * accept(), so a caller reads Result() once exec() has returned Accepted. The cancel button goes
 * straight to reject().
 */
#include "commands/AddressDlg.h"

#include "commands/WriteCommand.h"
#include "controls/IPAddressCtrl.h"
#include "controls/MessageBox.h"
#include "resources/ControlIds.h"
#include "resources/DialogBuilder.h"

#include <QLabel>
#include <QPushButton>

CAddressDlg::CAddressDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    const QHash<int, QWidget *> controls = BuildDialog(*this, AddressDialogTemplate());
    m_label = qobject_cast<QLabel *>(controls.value(AddressLabel));
    // Drops the template's text, so the label stays blank until SetLabel is called.
    m_label->clear();
    m_address = qobject_cast<CIPAddressCtrl *>(controls.value(AddressField));
    connect(qobject_cast<QPushButton *>(controls.value(ChangeButton)), &QPushButton::clicked, this, &CAddressDlg::OnOK);
    connect(qobject_cast<QPushButton *>(controls.value(CancelButton)), &QPushButton::clicked, this, &QDialog::reject);
    m_address->setFocus();
}

void CAddressDlg::SetLabel(const QString &label)
{
    m_label->setText(label);
}

void CAddressDlg::OnOK()
{
    // An incomplete attempt must not leave an earlier address in Result().
    m_result.clear();
    const std::optional<std::string> address = CompleteAddress(*m_address);
    if (!address) {
        // A blank part would go out as 0: the dialog stays open for the operator to complete it.
        MessageBox::Show(IncompleteAddressMessage);
        m_address->FocusFirstBlankField();
        return;
    }
    m_result = QString::fromStdString(*address);
    accept();
}
