#pragma once

class ClipboardHistory;

#include "platform/x11/SourceApp.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/SettingsServices.h"

#include <QList>
#include <QPointer>

class IgnoredAppsModel;
class QCheckBox;
class QComboBox;
class QListView;
class QMenu;
#include <QMessageBox>
class QPushButton;

// The clipboard history's part of the shelf tab: recording on or off, how many clips to keep,
// the applications never recorded (with "Never Record an App" offering the running ones), and
// clearing the history after a confirmation (pinned clips stay).
class ClipboardSettingsSection : public SettingsSection
{
    Q_OBJECT

public:
    // The choices of the "Keep" picker, in clips.
    static const QList<int> &keepChoices();

    explicit ClipboardSettingsSection(const SettingsServices &services, QWidget *parent = nullptr);

    // The running applications that "Never Record an App" offers: ordinary ones other than
    // `ownID` (an app without an id counts as this one when `ownID` is empty too), in ascending
    // order of their names as plain strings (a missing name counts as empty), stable.
    static QList<SourceApp> neverRecordChoices(const QList<SourceApp> &running, const QString &ownID);

    QCheckBox *collectSwitch() const { return m_collect; }
    QComboBox *keepPicker() const { return m_keep; }
    QListView *ignoredList() const { return m_ignored; }
    IgnoredAppsModel *ignoredModel() const { return m_ignoredModel; }
    QMenu *neverRecordMenu() const { return m_neverRecordMenu; }
    QPushButton *clearButton() const { return m_clear; }
    QMessageBox *clearConfirmation() const { return m_confirmation.data(); }

    // Fills the never-record menu from the running applications (done each time it opens).
    void fillNeverRecordMenu();

private:
    void showCollecting();
    void showLimit();
    void showIgnored();
    void confirmClear();

    const SettingsServices &m_services;
    ClipboardHistory *m_history = nullptr;
    QCheckBox *m_collect = nullptr;
    QComboBox *m_keep = nullptr;
    QListView *m_ignored = nullptr;
    IgnoredAppsModel *m_ignoredModel = nullptr;
    QPushButton *m_neverRecord = nullptr;
    QMenu *m_neverRecordMenu = nullptr;
    QPushButton *m_clear = nullptr;
    QPointer<QMessageBox> m_confirmation;
};
