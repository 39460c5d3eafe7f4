/*
 * Lets the user control the clipboard history: recording, the number of clips kept, the ignored
 * applications and clearing. Controls pass each action to the history or the owner's callbacks,
 * and the show functions read the resulting state back into the widgets. Those functions also run
 * at the end of construction, since signals report only later changes. The history is optional:
 * without it the controls that need it are disabled, while the recording switch still works
 * through the services.
 */
#include "views/settings/ClipboardSettingsSection.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "platform/core/Assert.h"
#include "platform/core/Settings.h"
#include "platform/x11/SourceApps.h"
#include "platform/x11/SourceAppsX11.h"
#include "views/design/MenuText.h"
#include "views/design/ShortcutText.h"
#include "views/settings/IgnoredAppDelegate.h"
#include "views/settings/IgnoredAppsModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

// The picker offers these limits, and showLimit() can select only a limit listed here.
const QList<int> &ClipboardSettingsSection::keepChoices()
{
    static const QList<int> choices{100, 500, 1000, 5000};
    return choices;
}

// The services are kept by reference and called from later clicks, so the object passed in must
// outlive this section; a temporary would not do.
ClipboardSettingsSection::ClipboardSettingsSection(const SettingsServices &services, QWidget *parent)
    : SettingsSection(QStringLiteral("Clipboard history"),
                      QStringLiteral("Pinned clips are always kept. Copies from password managers are never recorded, "
                                     "and one-time codes delete themselves after 2 minutes."),
                      parent),
      m_services(services)
{
    setObjectName(QStringLiteral("clipboardSection"));
    m_collect = addSwitch(QStringLiteral("Keep a history of everything I copy"));
    m_collect->setObjectName(QStringLiteral("collectClipboardSwitch"));
    // `clicked` comes only from the user, unlike `toggled`, which setChecked() in showCollecting()
    // would also emit, sending the shown state back as a new request.
    connect(m_collect, &QCheckBox::clicked, this, [this](bool on) {
        // The switch shows what the owner made of it.
        KAVVO_ASSERT(m_services.setClipboardCollecting, showCollecting(); return);
        m_services.setClipboardCollecting(on);
        showCollecting();
    });
    if (m_services.settings)
        connect(m_services.settings, &Settings::shelfCollectClipboardChanged, this,
                &ClipboardSettingsSection::showCollecting);
    showCollecting();

    // The history is read when this section is first made, not when the window opens.
    m_history = m_services.clipboardHistory ? m_services.clipboardHistory() : nullptr;
    ClipboardHistory *history = m_history;
    QHBoxLayout *line = nullptr;
    QWidget *keepRow = SettingsSection::layoutRow(&line);
    auto *keepTitle = new QLabel(QStringLiteral("Keep"), keepRow);
    m_keep = new QComboBox(keepRow);
    m_keep->setObjectName(QStringLiteral("keepPicker"));
    m_keep->setAccessibleName(QStringLiteral("Keep"));
    keepTitle->setBuddy(m_keep);
    // Each entry carries its number as data, so "Last 500 clips" gives 500 to setLimit() without
    // parsing the text.
    for (const int choice : keepChoices())
        m_keep->addItem(QStringLiteral("Last %1 clips").arg(choice), choice);
    line->addWidget(keepTitle);
    line->addStretch(1);
    line->addWidget(m_keep);
    addRow(keepRow);
    // Choosing assigns the limit, the current one too: the history trims and saves either way.
    connect(m_keep, &QComboBox::activated, this, [this](int index) {
        if (m_history)
            m_history->setLimit(m_keep->itemData(index).toInt());
    });

    m_ignored = new QListView;
    m_ignored->setObjectName(QStringLiteral("ignoredAppsList"));
    m_ignored->setFrameShape(QFrame::NoFrame);
    m_ignored->setUniformItemSizes(true);
    m_ignored->setSelectionMode(QAbstractItemView::NoSelection);
    m_ignored->setFocusPolicy(Qt::NoFocus);
    m_ignored->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ignored->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ignored->viewport()->setAutoFillBackground(false);
    m_ignored->setContentsMargins(0, 0, 0, 0);
    auto *delegate = new IgnoredAppDelegate(m_ignored);
    m_ignored->setItemDelegate(delegate);
    // Without a history the list gets no model, and showIgnored() then counts zero rows and hides
    // it.
    if (history) {
        m_ignoredModel = new IgnoredAppsModel(*history, m_services.sourceApps, m_services.appIcons, m_ignored);
        m_ignored->setModel(m_ignoredModel);
        // The list's height follows model resets only: a change announced as single inserted or
        // removed rows would leave the old height.
        connect(m_ignoredModel, &QAbstractItemModel::modelReset, this, &ClipboardSettingsSection::showIgnored);
        // The row is identified by the application id stored under idRole, not by its position,
        // and the list is updated through the model rather than here.
        connect(delegate, &IgnoredAppDelegate::removeRequested, this, [this](const QModelIndex &index) {
            if (m_history)
                m_history->removeIgnoredBundleID(index.data(IgnoredAppsModel::idRole).toString());
        });
        connect(history, &ClipboardHistory::limitChanged, this, &ClipboardSettingsSection::showLimit);
    }
    addRow(m_ignored);
    // The list is as tall as its rows: the page scrolls, not the list.
    m_ignored->setContentsMargins(0, 0, 0, 0);

    QHBoxLayout *actions = nullptr;
    QWidget *actionRow = SettingsSection::layoutRow(&actions);
    m_neverRecord = new QPushButton(QStringLiteral("Never Record an App"), actionRow);
    m_neverRecord->setObjectName(QStringLiteral("neverRecordButton"));
    m_neverRecordMenu = new QMenu(m_neverRecord);
    m_neverRecordMenu->setObjectName(QStringLiteral("neverRecordMenu"));
    m_neverRecord->setMenu(m_neverRecordMenu);
    connect(m_neverRecordMenu, &QMenu::aboutToShow, this, &ClipboardSettingsSection::fillNeverRecordMenu);
    m_clear = new QPushButton(QStringLiteral("Clear History…"), actionRow);
    m_clear->setObjectName(QStringLiteral("clearHistoryButton"));
    markDestructive(m_clear);
    connect(m_clear, &QPushButton::clicked, this, &ClipboardSettingsSection::confirmClear);
    actions->addWidget(m_neverRecord);
    actions->addStretch(1);
    actions->addWidget(m_clear);
    addRow(actionRow);

    addValueRow(QStringLiteral("Open"), shortcutText(Qt::META | Qt::ALT | Qt::Key_V) + QStringLiteral(" anywhere"))
        ->setObjectName(QStringLiteral("openShortcutValue"));

    // Recording is left out here because it is asked of the services, not of the history.
    if (!history) {
        m_keep->setEnabled(false);
        m_neverRecord->setEnabled(false);
        m_clear->setEnabled(false);
    }
    showLimit();
    showIgnored();
}

QList<SourceApp> ClipboardSettingsSection::neverRecordChoices(const QList<SourceApp> &running, const QString &ownID)
{
    QList<SourceApp> choices;
    for (const SourceApp &app : running) {
        if (app.id == ownID)
            continue;
        choices.append(app);
    }
    // Names compare by character code, so capitals come before small letters: "Zed" precedes
    // "apple". Applications with equal names keep the order in which they were given.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const SourceApp &a, const SourceApp &b) { return a.name < b.name; });
    return choices;
}

// The entries are rebuilt from scratch on each opening, since applications start and quit between
// openings. Without a source of applications the menu stays empty.
void ClipboardSettingsSection::fillNeverRecordMenu()
{
    m_neverRecordMenu->clear();
    if (!m_services.sourceApps)
        return;
    for (const SourceApp &app : neverRecordChoices(m_services.sourceApps->runningApps(), SourceAppsX11::ownId())) {
        // Falls back from the name to the id and then to a fixed word, so that no entry is blank.
        const QString title = !app.name.isEmpty() ? app.name : !app.id.isEmpty() ? app.id : QStringLiteral("App");
        QAction *action = m_neverRecordMenu->addAction(app.icon, menuText(title));
        action->setData(app.id);
        // The id is copied into the handler because the list being looped over is gone by the time
        // an entry is chosen.
        connect(action, &QAction::triggered, this, [this, id = app.id] {
            // An application without an id adds nothing.
            if (!id.isEmpty() && m_history)
                m_history->insertIgnoredBundleID(id);
        });
    }
}

void ClipboardSettingsSection::showCollecting()
{
    // The owner's callback has the first say, then the stored setting, then the default. This
    // keeps the switch on what is really happening when the owner and the setting differ.
    bool on = Settings::shelfCollectClipboardDefault;
    if (m_services.isCollectingClipboard)
        on = m_services.isCollectingClipboard();
    else if (m_services.settings)
        on = m_services.settings->shelfCollectClipboard();
    m_collect->setChecked(on);
}

// Setting the index from code doesn't emit `activated`, so showing a limit never assigns it again.
// A limit of 1000 selects index 2; 250 isn't offered, so findData() gives -1 and the picker is
// blank.
void ClipboardSettingsSection::showLimit()
{
    // A limit that is none of the choices selects none.
    m_keep->setCurrentIndex(m_history ? m_keep->findData(m_history->limit()) : -1);
}

void ClipboardSettingsSection::showIgnored()
{
    // The height is worked out from the row count, as the list's own scroll bars are off: three
    // rows take three times rowHeight. At zero the list is hidden as well, so that it takes no
    // place in the section.
    const int rows = m_ignoredModel ? m_ignoredModel->rowCount() : 0;
    m_ignored->setFixedHeight(rows * IgnoredAppDelegate::rowHeight);
    m_ignored->setVisible(rows > 0);
    update();
}

void ClipboardSettingsSection::confirmClear()
{
    // Only one confirmation exists at a time. The pointer is a QPointer, so it is already null
    // when the earlier box has deleted itself on closing, and deleting null does nothing.
    delete m_confirmation.data();
    auto *confirmation = new QMessageBox(QMessageBox::Warning, QStringLiteral("Clear the clipboard history?"),
                                         QStringLiteral("Clear the clipboard history?"), QMessageBox::NoButton, this);
    confirmation->setObjectName(QStringLiteral("clearHistoryConfirmation"));
    confirmation->setInformativeText(QStringLiteral("Pinned clips stay."));
    QPushButton *clear = confirmation->addButton(QStringLiteral("Clear History"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("confirmClearHistoryButton"));
    QPushButton *cancel = confirmation->addButton(QMessageBox::Cancel);
    // Cancel is both the default and the escape button, so neither Enter nor Escape clears
    // anything by accident.
    confirmation->setDefaultButton(cancel);
    confirmation->setEscapeButton(cancel);
    confirmation->setWindowModality(Qt::WindowModal);
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // `finished` is emitted for every way the box ends, so the clicked button decides. The history
    // is checked here, when the answer arrives, and only unpinned clips are cleared.
    connect(confirmation, &QMessageBox::finished, this, [this, confirmation, clear] {
        if (confirmation->clickedButton() == clear && m_history)
            m_history->clearUnpinned();
    });
    m_confirmation = confirmation;
    // open() returns at once instead of blocking, which is why the clearing is done in the handler
    // above.
    confirmation->open();
}
