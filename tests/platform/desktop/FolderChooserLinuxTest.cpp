#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include "platform/desktop/FolderChooserLinux.h"
#include "support/QtPrinters.h"

namespace {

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

TEST(FolderChooserLinux, ShowsAFoldersOnlyDialogWithThePromptAndMessage)
{
    QTemporaryDir dir;
    const QString start = dir.filePath(QStringLiteral("Downloads"));
    const QString chosen = dir.filePath(QStringLiteral("Downloads/Pick Me"));
    QDir().mkpath(chosen);
    FolderChooserLinux chooser;

    QFuture<std::optional<QString>> answer =
        chooser.chooseFolder({QStringLiteral("Choose Folder"), QStringLiteral("Pick one."), start});
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(answer.isFinished());
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Choose Folder"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pick one."));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->directory().absolutePath(), start);
    EXPECT_TRUE(dialog->isModal());

    dialog->selectFile(chosen);
    static_cast<QDialog *>(dialog)->accept(); // as the confirm button does
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.result(), chosen);

    QFuture<std::optional<QString>> cancelled =
        chooser.chooseFolder({QStringLiteral("Choose Folder"), QStringLiteral("Pick one."), std::nullopt});
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.isFinished(); }));
    EXPECT_EQ(cancelled.result(), std::nullopt);
}
