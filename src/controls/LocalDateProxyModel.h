#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

// The file dialogs' list with its dates in the console's locale (zh_CN): the toolkit's file list gives
// them in the machine's locale ("14 Dec"), whatever the default locale says.
class CLocalDateProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override;

    // Puts a proxy of this kind between dialog and its file list.
    static void Install(QFileDialog &dialog);
};
