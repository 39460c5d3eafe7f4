/*
 * Lays out the shelf's settings as one scrolling page and ties three drag switches to the stored
 * settings. A click writes the setting and then calls the applyDragSettings hook; a change signal
 * from the settings goes the other way and makes showDragSwitches() read all three values again.
 * The services are held by reference, so their owner has to outlive the tab.
 */
#include "views/settings/ShelfSettingsTab.h"

#include "platform/core/Assert.h"
#include "platform/core/Settings.h"
#include "views/design/ShortcutText.h"
#include "views/settings/ClipboardSettingsSection.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/WatchedFoldersSection.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Starts with a space so that it can be appended straight to a shortcut's text.
const QString anywhere = QStringLiteral(" anywhere");

} // namespace

ShelfSettingsTab::ShelfSettingsTab(const SettingsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    auto *drag = new SettingsSection(QStringLiteral("Open a shelf while dragging"));
    drag->setObjectName(QStringLiteral("dragSection"));
    // The lambdas passed as Store capture nothing, which lets them convert to the plain function
    // pointer that dragSwitch() takes.
    m_shake = dragSwitch(
        drag, QStringLiteral("Shake the pointer"),
        [](Settings &settings, bool on) { settings.setShelfShakeToOpen(on); }, QStringLiteral("shakeSwitch"));
    m_edges = dragSwitch(
        drag, QStringLiteral("Hold at the left or right screen edge"),
        [](Settings &settings, bool on) { settings.setShelfDockAtEdges(on); }, QStringLiteral("edgesSwitch"));
    m_top = dragSwitch(
        drag, QStringLiteral("Drag to the top centre of the screen"),
        [](Settings &settings, bool on) { settings.setShelfTopDropZone(on); }, QStringLiteral("topSwitch"));
    m_top->setToolTip(QStringLiteral("Opens a drop zone under the middle of the top of the screen."));
    // Has to come after the three switches are made, as it sets each of them without a null check.
    showDragSwitches();
    if (m_services.settings) {
        // One loop can serve the three signals because they share a signature, which the braced
        // list needs to deduce its type. The slot takes no arguments and reads the values from the
        // settings itself.
        for (const auto changed : {&Settings::shelfShakeToOpenChanged, &Settings::shelfDockAtEdgesChanged,
                                   &Settings::shelfTopDropZoneChanged})
            connect(m_services.settings, changed, this, &ShelfSettingsTab::showDragSwitches);
    }

    auto *shortcuts = new SettingsSection(QStringLiteral("Shortcuts"));
    shortcuts->setObjectName(QStringLiteral("shortcutsSection"));
    // The suffix belongs to the first shortcut only; the second one follows the dot without it.
    shortcuts->addValueRow(QStringLiteral("Show or hide shelves"),
                           shortcutText(Qt::META | Qt::ALT | Qt::Key_S) + anywhere + QStringLiteral(" · ")
                               + shortcutText(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    shortcuts->addValueRow(QStringLiteral("Clipboard history"), shortcutText(Qt::META | Qt::ALT | Qt::Key_V) + anywhere);
    shortcuts->addValueRow(QStringLiteral("New shelf"), shortcutText(Qt::CTRL | Qt::ALT | Qt::Key_N));

    m_clipboard = new ClipboardSettingsSection(m_services);
    m_watched = new WatchedFoldersSection(m_services);

    auto *others = new SettingsSection(
        QStringLiteral("From other apps"),
        QStringLiteral("Bind “kavvo --add-selection” to a keyboard shortcut in your desktop’s settings to put the "
                       "selected files or text on a shelf."));
    others->setObjectName(QStringLiteral("otherAppsSection"));
    others->addValueRow(QStringLiteral("Selected files or text"), QStringLiteral("kavvo --add-selection"));
    others->addValueRow(QStringLiteral("Files from a script"), QStringLiteral("kavvo --share FILE…"));
    others->addValueRow(QStringLiteral("Links"), QStringLiteral("kavvo:// links"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order of this list is the order of the sections on the page, from the top.
    layout->addWidget(
        SettingsSection::page({drag, shortcuts, m_clipboard, m_watched, others}, QStringLiteral("shelfPage")));
}

// Makes one switch and wires its click; its checked state is left to showDragSwitches().
QCheckBox *ShelfSettingsTab::dragSwitch(SettingsSection *section, const QString &title, Store store,
                                        const QString &objectName)
{
    QCheckBox *box = section->addSwitch(title);
    box->setObjectName(objectName);
    // A change the user makes is stored, and the shelves read the three switches again.
    connect(box, &QCheckBox::clicked, this, [this, store](bool on) {
        // Stored before the hook is called, so that whoever reads the settings in answer to it
        // finds the new value. Without settings nothing is stored, but the hook is still called.
        if (m_services.settings)
            store(*m_services.settings, on);
        // With an empty hook the function returns here, after the value has been stored.
        KAVVO_ASSERT(m_services.applyDragSettings, return);
        m_services.applyDragSettings();
    });
    return box;
}

// Also runs as the answer to a change this tab has just stored. setChecked() does not emit
// clicked, the signal the switches are wired to, so showing a value never writes it back. Without
// settings the built-in defaults are shown.
void ShelfSettingsTab::showDragSwitches()
{
    const Settings *settings = m_services.settings;
    m_shake->setChecked(settings ? settings->shelfShakeToOpen() : Settings::shelfShakeToOpenDefault);
    m_edges->setChecked(settings ? settings->shelfDockAtEdges() : Settings::shelfDockAtEdgesDefault);
    m_top->setChecked(settings ? settings->shelfTopDropZone() : Settings::shelfTopDropZoneDefault);
}
