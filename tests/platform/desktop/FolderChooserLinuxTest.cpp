/*
 * Drives FolderChooserLinux through the dialog it puts on screen. Each request returns a future at
 * once; the test then finds the visible QFileDialog among the top-level windows, inspects it, and
 * accepts or rejects it as a user would. Both ways must finish the future, with a path or with
 * nullopt. Every dialog is closed before the next request, because the search can't tell one
 * visible dialog from another.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "platform/desktop/FolderChooserLinux.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

namespace {

// Spins the event loop until a file dialog is visible and returns it, or nullptr when the wait
// runs out. Closed dialogs that still exist are passed over by the visibility check. The dialog
// isn't the caller's to delete.
QFileDialog *openDialog()
{
    QFileDialog *found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

} // namespace

// Offscreen has no platform dialog, so Qt's own shows: the desktop's would show wherever the
// platform theme has one.
TEST(FolderChooserLinux, ShowsAFoldersOnlyDialogWithThePromptAndMessage)
{
    QTemporaryDir dir;
    const QString start = dir.filePath(QStringLiteral("Downloads"));
    const QString chosen = dir.filePath(QStringLiteral("Downloads/Pick Me"));
    // Makes the start folder too, as the parent of the chosen one.
    QDir().mkpath(chosen);
    FolderChooserLinux chooser;

    QFuture<std::optional<QString>> answer =
        chooser.chooseFolder({QStringLiteral("Choose Folder"), QStringLiteral("Pick one."), start});
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The call must not block: the answer stays open for as long as the dialog does.
    EXPECT_FALSE(answer.isFinished());
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Choose Folder"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pick one."));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    // Left unset, so that a platform theme with a chooser of its own can still supply it.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->sidebarUrls(), FolderChooserLinux::sidebarPlaces());
    EXPECT_EQ(dialog->directory().absolutePath(), start);
    EXPECT_TRUE(dialog->isModal());

    dialog->selectFile(chosen);
    // QFileDialog makes accept() protected while QDialog has it public. The cast gets past that,
    // and the virtual call still runs QFileDialog's version.
    static_cast<QDialog *>(dialog)->accept(); // as the confirm button does
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.result(), chosen);

    // The same chooser is asked again, this time without a start folder. Cancelling has to finish
    // the future with nullopt, or whoever waits on it would wait forever.
    QFuture<std::optional<QString>> cancelled =
        chooser.chooseFolder({QStringLiteral("Choose Folder"), QStringLiteral("Pick one."), std::nullopt});
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.isFinished(); }));
    EXPECT_EQ(cancelled.result(), std::nullopt);
}

TEST(FolderChooserLinux, QtsOwnDialogListsTheComputerHomeAndTheUsualFoldersThatExist)
{
    TempHome home;
    const QString documents = home.path() + QStringLiteral("/Documents");
    const QString downloads = home.path() + QStringLiteral("/Downloads");
    QDir().mkpath(documents);
    QDir().mkpath(downloads);

    const QList<QUrl> places = FolderChooserLinux::sidebarPlaces();
    ASSERT_GE(places.size(), 4);
    // The bare "file:" URL is what Qt's sidebar shows as the computer. The order is fixed:
    // computer, home, Documents, Downloads.
    EXPECT_EQ(places.mid(0, 4), (QList<QUrl>{QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(home.path()),
                                             QUrl::fromLocalFile(documents), QUrl::fromLocalFile(downloads)}));
    // No Desktop, Pictures, Music or Videos folder here; only the drives' folder may follow.
    for (const QUrl &place : places.mid(4))
        EXPECT_TRUE(place.toLocalFile().startsWith(QStringLiteral("/media/"))
                    || place.toLocalFile().startsWith(QStringLiteral("/run/media/")))
            << place.toString().toStdString();
}

// Asked for while a panel floats above every window, the chooser is that panel's dialog, so that
// the window manager keeps it (and the desktop's own chooser) above the panel.
TEST(FolderChooserLinux, BelongsToThePanelThatFloatsAbove)
{
    // A tool window that stays on top is what the chooser should recognise as the panel. It has to
    // be shown first, which also gives it the window handle compared below.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.resize(200, 200);
    panel.show();
    FolderChooserLinux chooser;
    QFuture<std::optional<QString>> answer =
        chooser.chooseFolder({QStringLiteral("Choose Folder"), QStringLiteral("Save to"), std::nullopt});
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->transientParent(), panel.windowHandle());
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }));

    // Without a panel it belongs to no window of ours.
    panel.hide();
    QFuture<std::optional<QString>> plain =
        chooser.chooseFolder({QStringLiteral("Choose Folder"), QStringLiteral("Pick one."), std::nullopt});
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Hiding keeps the panel's window handle, so this compares with the same handle as before and
    // not with null.
    EXPECT_NE(dialog->windowHandle()->transientParent(), panel.windowHandle());
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain.isFinished(); }));
}
