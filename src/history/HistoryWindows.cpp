/*
 * Keeps one history window for each clock under an owner widget. The free functions at the end
 * reach the registry through Of, which looks among the owner's direct children and makes one if
 * there is none, so the registry is deleted with its owner. Entries of destroyed windows stay in
 * the map as null pointers, which Open fills again and Windows skips.
 */
#include "history/HistoryWindows.h"

#include "history/HistoryDlg.h"
#include "site/Site.h"

#include <QWidget>

CHistoryWindows::CHistoryWindows(QWidget *owner)
    : QObject(owner)
    , m_owner(*owner)
{
}

CHistoryWindows &CHistoryWindows::Of(QWidget &owner)
{
    if (auto *found = owner.findChild<CHistoryWindows *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new CHistoryWindows(&owner);
}

CHistoryDlg *CHistoryWindows::Open(std::shared_ptr<const Site> site, size_t clockIndex, const std::string &storePath)
{
    if (!site || clockIndex >= site->DeviceInventory.size())
        return nullptr;
    const InventoryClock &clock = site->DeviceInventory[clockIndex];
    // A clock not seen before gets a null entry here, so it is handled like one whose window was
    // closed. Being a reference, window stores the new dialog in the map.
    QPointer<CHistoryDlg> &window = m_windows[{clock.IpText, clock.Number}];
    if (window) {
        window->SetSite(std::move(site));
    } else {
        window = new CHistoryDlg(std::move(site), clockIndex, storePath, DefaultHistoryRange, &m_owner);
        // Closing destroys the dialog, which sets the QPointer in the map to null.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

CHistoryDlg *CHistoryWindows::Find(const ClockIdentity &clock) const
{
    const auto found = m_windows.find({clock.Ip, clock.Number});
    return found == m_windows.end() ? nullptr : found->second.data();
}

std::vector<CHistoryDlg *> CHistoryWindows::Windows() const
{
    std::vector<CHistoryDlg *> windows;
    for (const auto &[clock, window] : m_windows)
        if (window)
            windows.push_back(window);
    return windows;
}

void CHistoryWindows::Refresh()
{
    for (CHistoryDlg *window : Windows())
        window->Refresh();
}

CHistoryDlg *OpenClockHistory(QWidget &owner, std::shared_ptr<const Site> site, int clockIndex,
                              const std::string &storePath)
{
    if (clockIndex < 0)
        return nullptr;
    return CHistoryWindows::Of(owner).Open(std::move(site), static_cast<size_t>(clockIndex), storePath);
}

void RefreshClockHistories(QWidget &owner)
{
    CHistoryWindows::Of(owner).Refresh();
}
