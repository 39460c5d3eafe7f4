#pragma once

#include "views/settings/SettingsSection.h"
#include "views/settings/SettingsServices.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <QMessageBox>

// The watched folders of the shelf tab: one row per folder (icon, name, path, "Remove"), then
// "Add Folder…". A folder that cannot be watched is reported in an alert and changes nothing;
// every change restarts the watching.
class WatchedFoldersSection : public SettingsSection
{
    Q_OBJECT

public:
    explicit WatchedFoldersSection(const SettingsServices &services, QWidget *parent = nullptr);

    // Asks for a folder and watches it; returns once the choice is handled.
    QCoro::Task<> addFolder();
    // The alert of a folder that could not be added, while it shows.
    QMessageBox *failureAlert() const { return m_alert.data(); }

private:
    void rebuild();

    const SettingsServices &m_services;
    QPointer<QMessageBox> m_alert;
};
