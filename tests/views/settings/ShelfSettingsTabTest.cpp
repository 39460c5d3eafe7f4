// The shelf tab over the real stores: the drag switches, the shortcut rows, the clipboard
// history (recording, the Keep picker, the applications never recorded, clearing), the watched
// folders and the ways in from other programs.

#include "SettingsFixture.h"

#include "platform/fs/BookmarkError.h"
#include "support/QtPrinters.h"
#include "views/settings/ClipboardSettingsSection.h"
#include "views/settings/IgnoredAppDelegate.h"
#include "views/settings/IgnoredAppsModel.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/ShelfSettingsTab.h"
#include "views/settings/WatchedFoldersSection.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tests go both ways: they operate a control and look at the stores and the recorded hook
// calls, or they change a store and look at the control. The tab is expected to follow its stores,
// not to keep values of its own.
class ShelfSettingsTabTest : public SettingsFixture
{
protected:
    // Given a size and shown, so that its lists are laid out and a mouse click can hit a row. It
    // works on the fixture's services, so it must not outlive the test that holds it.
    std::unique_ptr<ShelfSettingsTab> openTab()
    {
        auto tab = std::make_unique<ShelfSettingsTab>(services);
        tab->resize(560, 900);
        tab->show();
        return tab;
    }

    // Each value row of a section as "title: value".
    static QStringList valueRows(const QWidget *section)
    {
        QStringList rows;
        for (const QLabel *value : section->findChildren<QLabel *>(QStringLiteral("rowValue")))
            rows.append(value->parentWidget()->accessibleName() + QStringLiteral(": ") + value->text());
        return rows;
    }

    // Records `count` text clips, oldest first.
    void recordClips(int count)
    {
        // The history puts the newest clip first, so after 130 clips "clip 129" is at the front
        // and "clip 0" at the end. The tests below count on this when they pick clips by index.
        for (int i = 0; i < count; ++i)
            history.record({ClipCandidate::fromText(QStringLiteral("clip %1").arg(i))});
    }
};

} // namespace

TEST_F(ShelfSettingsTabTest, DragSwitchesStoreTheirKeyAndReapplyTheGestures)
{
    // Three states of a stored switch are covered: the shake key is missing and counts as on, the
    // text "false" is read as off, and the number 3 counts as on.
    defaults.setString(QStringLiteral("shelfDockAtEdges"), QStringLiteral("false"));
    defaults.setInt(QStringLiteral("shelfTopDropZone"), 3); // not a Bool: counts as on
    auto tab = openTab();
    EXPECT_EQ(tab->shakeSwitch()->text(), QStringLiteral("Shake the pointer"));
    EXPECT_EQ(tab->edgesSwitch()->text(), QStringLiteral("Hold at the left or right screen edge"));
    EXPECT_EQ(tab->topSwitch()->text(), QStringLiteral("Drag to the top centre of the screen"));
    EXPECT_TRUE(tab->shakeSwitch()->isChecked()) << "missing: on";
    EXPECT_FALSE(tab->edgesSwitch()->isChecked());
    EXPECT_TRUE(tab->topSwitch()->isChecked());
    EXPECT_EQ(dragSettingsApplied, 0) << "showing the tab applies nothing";

    tab->shakeSwitch()->click();
    // The fallback passed in these reads is the opposite of what is expected. If the click had
    // stored nothing, the read would return true and the check would fail instead of passing by
    // accident.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("shelfShakeToOpen"), true));
    EXPECT_EQ(dragSettingsApplied, 1);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("shelfDockAtEdges"), true)) << "the others keep their values";
    tab->edgesSwitch()->click();
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("shelfDockAtEdges"), false));
    // One application per click: the hook is called once more after each stored change, so the
    // gestures in use match the switches.
    EXPECT_EQ(dragSettingsApplied, 2);

    // Written to the defaults directly, as another part of the program would do it. The switch was
    // off since the first click and has to turn on without being touched.
    defaults.setBool(QStringLiteral("shelfShakeToOpen"), true);
    EXPECT_TRUE(tab->shakeSwitch()->isChecked()) << "a value written elsewhere shows at once";
}

TEST_F(ShelfSettingsTabTest, ShortcutsAndTheWaysInFromOtherProgramsUseLinuxWords)
{
    auto tab = openTab();
    EXPECT_EQ(valueRows(tab->findChild<QWidget *>(QStringLiteral("shortcutsSection"))),
              (QStringList{"Show or hide shelves: Meta+Alt+S anywhere · Ctrl+Shift+S",
                           "Clipboard history: Meta+Alt+V anywhere", "New shelf: Ctrl+Alt+N"}));
    // The history's shortcut appears twice, in the shortcuts section and beside the history
    // itself. Both places are checked so that their texts stay the same.
    EXPECT_EQ(tab->clipboardSection()->findChild<QLabel *>(QStringLiteral("openShortcutValue"))->text(),
              QStringLiteral("Meta+Alt+V anywhere"));
    auto *others = tab->findChild<SettingsSection *>(QStringLiteral("otherAppsSection"));
    EXPECT_EQ(valueRows(others), (QStringList{"Selected files or text: kavvo --add-selection",
                                              "Files from a script: kavvo --share FILE…", "Links: kavvo:// links"}));
    EXPECT_TRUE(others->footerLabel()->text().contains(QStringLiteral("keyboard shortcut")));
    EXPECT_EQ(tab->topSwitch()->toolTip(), QStringLiteral("Opens a drop zone under the middle of the top of the screen."));
}

TEST_F(ShelfSettingsTabTest, TheRecordingSwitchGoesThroughItsOwner)
{
    auto tab = openTab();
    QCheckBox *collect = tab->clipboardSection()->collectSwitch();
    EXPECT_EQ(collect->text(), QStringLiteral("Keep a history of everything I copy"));
    EXPECT_FALSE(collect->isChecked()) << "off unless turned on";

    // The click must go through the setClipboardCollecting hook, which records the call and then
    // stores the value. The switch is read after that and shows the stored value.
    collect->click();
    EXPECT_EQ(collectingCalls, QList<bool>{true});
    EXPECT_TRUE(collect->isChecked());
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("shelfCollectClipboard"), false));
    collect->click();
    EXPECT_EQ(collectingCalls, (QList<bool>{true, false}));
    EXPECT_FALSE(collect->isChecked());

    // An owner that keeps recording off: the switch shows what it made of the request.
    storesCollecting = false;
    // Now the hook records the request but stores nothing. The click itself has checked the box,
    // so the tab must set it back to the stored value, off; otherwise the switch would claim a
    // recording that isn't running.
    collect->click();
    EXPECT_EQ(collectingCalls.size(), 3);
    EXPECT_FALSE(collect->isChecked());
}

TEST_F(ShelfSettingsTabTest, KeepTrimsTheHistoryToTheChosenLimitKeepingPins)
{
    // Raised first, so that none of the 130 clips is trimmed while they are recorded. It also puts
    // the picker on its last choice.
    history.setLimit(5000);
    recordClips(130);
    // The five oldest are pinned.
    QSet<QUuid> pinned;
    // The last five indexes, 125 to 129, hold clips 4 down to 0. Being the oldest, they would be
    // the first to go if pins didn't protect them.
    for (qsizetype i = history.clips().size() - 5; i < history.clips().size(); ++i)
        pinned.insert(history.clips().at(i).id);
    history.setPinned(pinned, true);

    auto tab = openTab();
    QComboBox *keep = tab->clipboardSection()->keepPicker();
    QStringList choices;
    for (int i = 0; i < keep->count(); ++i)
        choices.append(keep->itemText(i));
    EXPECT_EQ(choices, (QStringList{"Last 100 clips", "Last 500 clips", "Last 1000 clips", "Last 5000 clips"}));
    EXPECT_EQ(keep->currentText(), QStringLiteral("Last 5000 clips"));

    // From 130 clips down to 100, 30 must go. The five pinned ones stay, which leaves room for 95
    // others, clips 129 down to 35; clips 5 to 34 are dropped.
    choose(keep, 0);
    EXPECT_EQ(history.limit(), 100);
    EXPECT_EQ(history.clips().size(), 100);
    int pinnedLeft = 0;
    for (const Clip &clip : history.clips())
        pinnedLeft += pinned.contains(clip.id) ? 1 : 0;
    EXPECT_EQ(pinnedLeft, 5) << "pinned clips stay and count towards the limit";
    EXPECT_EQ(history.clips().front().text, QStringLiteral("clip 129")) << "the oldest unpinned ones went";

    // Changed in the history, not by the picker. The picker then shows no choice at all, since
    // picking the nearest one would display a limit that isn't in force.
    history.setLimit(250);
    EXPECT_EQ(keep->currentIndex(), -1) << "a limit that is none of the choices";
}

TEST_F(ShelfSettingsTabTest, IgnoredApplicationsAreListedByIdWithTheirNamesAndRemovable)
{
    auto tab = openTab();
    QListView *list = tab->clipboardSection()->ignoredList();
    EXPECT_FALSE(list->isVisibleTo(tab.get())) << "no rows while none is ignored";

    apps.names.insert(QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"));
    // The ids are set on the history after the tab was made, so the list must appear by itself. A
    // name is known for just one of the three.
    history.setIgnoredBundleIDs({QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("com.example.Vault"),
                                 QStringLiteral("Uninstalled")});
    ASSERT_TRUE(list->isVisibleTo(tab.get()));
    IgnoredAppsModel *rows = tab->clipboardSection()->ignoredModel();
    QStringList shown;
    for (int row = 0; row < rows->rowCount(); ++row)
        shown.append(rows->index(row).data().toString());
    // Sorting is by id, where "U" comes before "c" and "c" before "o". By the texts shown,
    // KeePassXC would come first.
    EXPECT_EQ(shown, (QStringList{"Uninstalled", "com.example.Vault", "KeePassXC"}))
        << "ids in code-point order; the id where the desktop knows no name";
    // The list is exactly as tall as its three rows, so it shows them without scrolling inside the
    // tab.
    EXPECT_EQ(list->height(), 3 * IgnoredAppDelegate::rowHeight);

    // A click on the second row's Remove button.
    QApplication::processEvents();
    // Row 1 is com.example.Vault. Its rectangle is right only once the list has been laid out,
    // which is why the events are processed first.
    const QRect second = list->visualRect(rows->index(1));
    // The button is reached by position: the delegate computes its rectangle from the row and the
    // font, and the click goes to the centre, in the viewport's coordinates.
    const QPoint button = IgnoredAppDelegate::buttonRect(second, list->fontMetrics()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
    EXPECT_EQ(history.ignoredBundleIDs(),
              (QSet<QString>{QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("Uninstalled")}));
    // The same rectangle now covers the row that moved up, KeePassXC. The point near its left end
    // lies on the row but off the button, so both remaining ids must stay.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.topLeft() + QPoint(30, 10));
    EXPECT_EQ(history.ignoredBundleIDs().size(), 2) << "a click beside the button removes nothing";
}

TEST_F(ShelfSettingsTabTest, NeverRecordOffersOrdinaryRunningAppsButKavvoSortedByName)
{
    // The list is out of order on purpose and has an application without a name, one whose name
    // starts with a small letter, and Kavvo itself, which must be left out.
    apps.running = {{QStringLiteral("org.z"), QStringLiteral("Zed"), {}},
                    {QStringLiteral("app.kavvo.Kavvo"), QStringLiteral("Kavvo"), {}},
                    {QStringLiteral("org.lower"), QStringLiteral("alpha"), {}},
                    {QStringLiteral("org.b"), QStringLiteral("Beta"), {}},
                    {QStringLiteral("org.nameless"), QString(), {}}};
    history.insertIgnoredBundleID(QStringLiteral("org.b"));
    auto tab = openTab();
    ClipboardSettingsSection *section = tab->clipboardSection();
    EXPECT_TRUE(section->neverRecordMenu()->actions().isEmpty()) << "filled only when it opens";
    // Called directly, in place of opening the menu on the screen.
    section->fillNeverRecordMenu();
    // In code-point order capitals come before small letters, hence "Zed" before "alpha". The
    // nameless application is sorted by its empty name but shown by its id.
    EXPECT_EQ(titles(section->neverRecordMenu()), (QStringList{"org.nameless", "Beta", "Zed", "alpha"}))
        << "code-point order of names, a missing name first; already ignored ones stay";

    // Zed adds org.z. Beta is ignored already, so choosing it again leaves the set at two ids.
    entry(section->neverRecordMenu(), QStringLiteral("Zed"))->trigger();
    entry(section->neverRecordMenu(), QStringLiteral("Beta"))->trigger();
    EXPECT_EQ(history.ignoredBundleIDs(), (QSet<QString>{QStringLiteral("org.b"), QStringLiteral("org.z")}));

    // An application without an id is offered as "App" and adds nothing.
    const QList<SourceApp> choices =
        ClipboardSettingsSection::neverRecordChoices({{QString(), QString(), {}}, {QStringLiteral("a"), QStringLiteral("A"), {}}},
                                                     QStringLiteral("app.kavvo.Kavvo"));
    // Neither id equals Kavvo's, so both are kept, the one without an id too.
    EXPECT_EQ(choices.size(), 2);
    EXPECT_TRUE(ClipboardSettingsSection::neverRecordChoices({{QString(), QString(), {}}}, QString()).isEmpty())
        << "without an id of its own, Kavvo counts as every app without one";
    apps.running = {{QString(), QString(), {}}};
    // Filling again replaces the old entries: had they stayed, the four earlier titles would still
    // stand beside "App".
    section->fillNeverRecordMenu();
    EXPECT_EQ(titles(section->neverRecordMenu()), QStringList{"App"});
    // The set keeps its two ids. An empty id must not get in, as it names no application.
    section->neverRecordMenu()->actions().front()->trigger();
    EXPECT_EQ(history.ignoredBundleIDs().size(), 2);
}

TEST_F(ShelfSettingsTabTest, ClearHistoryAsksFirstAndKeepsPinnedClips)
{
    recordClips(4);
    // Newest first, index 2 of four is "clip 1". As it is neither the newest nor the oldest, it
    // can't be the one left over merely because of its place.
    const QUuid pinned = history.clips().at(2).id;
    history.setPinned({pinned}, true);
    auto tab = openTab();
    ClipboardSettingsSection *section = tab->clipboardSection();

    section->clearButton()->click();
    QMessageBox *confirmation = section->clearConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Clear the clipboard history?"));
    EXPECT_EQ(confirmation->informativeText(), QStringLiteral("Pinned clips stay."));
    // Closing the confirmation without its button must count as a no, even for the clips that
    // aren't pinned.
    confirmation->reject();
    EXPECT_EQ(history.clips().size(), 4) << "dismissing clears nothing";

    section->clearButton()->click();
    // Three unpinned clips go and one stays; its id is compared as well, so that a single wrong
    // clip left over would not pass.
    alertButton(section->clearConfirmation(), QStringLiteral("Clear History"))->click();
    ASSERT_EQ(history.clips().size(), 1);
    EXPECT_EQ(history.clips().front().id, pinned);
}

TEST_F(ShelfSettingsTabTest, WatchedFoldersAreAddedOnceRemovedAndReportFailures)
{
    QTemporaryDir downloads;
    // Inbox is really made on disk, because adding a folder that doesn't exist ends in the failure
    // alert, as shown further down.
    QDir(downloads.path()).mkdir(QStringLiteral("Inbox"));
    const QString inbox = downloads.path() + QStringLiteral("/Inbox");
    auto tab = openTab();
    WatchedFoldersSection *section = tab->watchedFoldersSection();
    EXPECT_EQ(section->headerLabel()->text(), QStringLiteral("Watched folders"));
    EXPECT_EQ(section->footerLabel()->text(),
              QStringLiteral("A shelf pops up when a new file lands in one of these folders, for example Downloads."));
    // Searches again at each use, since the rows change with the store; a list taken once would
    // miss added rows and could point at removed ones.
    const auto rows = [&] { return section->findChildren<QWidget *>(QStringLiteral("watchedFolderRow")); };
    EXPECT_TRUE(rows().isEmpty());

    settingsChooser.setAnswer(inbox);
    // The answer is set before the click, and the checks follow without a wait, so with the fake
    // chooser the whole adding has to be done when click() returns.
    section->findChild<QPushButton *>(QStringLiteral("addWatchedFolderButton"))->click();
    ASSERT_EQ(settingsChooser.requests().size(), 1);
    const FolderChooser::Request request = settingsChooser.requests().front();
    EXPECT_EQ(request.prompt, QStringLiteral("Watch"));
    EXPECT_EQ(request.message, QStringLiteral("Choose a folder. A shelf pops up when new files land in it."));
    // Here Downloads is proposed as the place to start, since new files commonly land there.
    EXPECT_EQ(request.startFolder, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().front()->findChild<QLabel *>(QStringLiteral("watchedFolderName"))->text(), QStringLiteral("Inbox"));
    EXPECT_EQ(watchedFoldersRefreshed, 1);

    // Calls the coroutine itself and runs the event loop until it has finished. The chooser still
    // answers Inbox, so the same folder is added a second time.
    QCoro::waitFor(section->addFolder());
    EXPECT_EQ(rows().size(), 1) << "a folder already watched is kept once";

    // A folder that isn't there: the alert, and nothing else.
    settingsChooser.setAnswer(downloads.path() + QStringLiteral("/Gone"));
    // Taken after the second adding, whose effect on the count is left open. What follows is
    // measured against this value.
    const int refreshed = watchedFoldersRefreshed;
    QCoro::waitFor(section->addFolder());
    ASSERT_NE(section->failureAlert(), nullptr);
    // The expected text is built from the same error type with the folder's bare name, "Gone", so
    // the alert must not show the whole path.
    EXPECT_EQ(section->failureAlert()->text(), BookmarkError(BookmarkError::Kind::notFound, QStringLiteral("Gone")).message());
    section->failureAlert()->accept();
    EXPECT_EQ(rows().size(), 1);
    // A failed adding must leave the watching alone, so the hook has not been called again.
    EXPECT_EQ(watchedFoldersRefreshed, refreshed);

    // A cancelled choice changes nothing.
    settingsChooser.setAnswer(std::nullopt);
    QCoro::waitFor(section->addFolder());
    // With no answer from the chooser, Inbox remains the one watched folder in the store.
    EXPECT_EQ(watchedFolders.folders().size(), 1);

    // Removing takes effect at once, without an alert, unlike removing a library folder. The
    // store, the rows and the refresh hook are then checked in turn.
    rows().front()->findChild<QPushButton *>(QStringLiteral("removeWatchedFolderButton"))->click();
    EXPECT_TRUE(watchedFolders.folders().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    // Exactly one more than the remembered count: neither the failed nor the cancelled adding
    // called the hook, and the removal calls it once.
    EXPECT_EQ(watchedFoldersRefreshed, refreshed + 1) << "the watching restarts without the folder";
}
