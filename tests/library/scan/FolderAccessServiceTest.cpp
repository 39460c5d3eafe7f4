/*
 * Exercises FolderAccessService against a fake folder chooser and real temporary folders, covering
 * both the asynchronous picker and the synchronous opening and closing of access per root id.
 * Picker tests go through a helper that turns a coroutine's result or exception into plain
 * optionals, so the test bodies stay ordinary functions. Access tests feed bookmark bytes to the
 * service and then check two views that must agree: the url the service reports for a root, and
 * the open count Bookmark keeps for a path. Each test builds its own service and chooser, so no
 * root stays open from one test to the next.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "library/scan/FolderAccessError.h"
#include "library/scan/FolderAccessService.h"
#include "platform/core/Paths.h"
#include "platform/fs/Bookmark.h"
#include "platform/fs/BookmarkError.h"
#include "support/FakeFolderChooser.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/WithoutReadOverride.h"

namespace {

const QUuid kRoot = QUuid::fromString(QStringLiteral("{0d9e8f7a-6b5c-4d3e-8f2a-1b0c9d8e7f6a}"));

// Runs the picker to its end on the event loop: the folder, or the error it threw.
struct Pick
{
    // At most one of the three is set, since the awaited call either returns a folder or throws
    // one error. All three stay empty if the wait times out.
    std::optional<ResolvedFolder> folder;
    std::optional<FolderAccessError> accessError;
    std::optional<BookmarkError> bookmarkError;
};

Pick pick(FolderAccessService &service, bool suggesting)
{
    Pick result;
    bool done = false;
    // The lambda captures by reference and is kept in a named variable because a coroutine reads
    // its captures from the closure object, which must still exist when it resumes.
    auto run = [&]() -> QCoro::Task<> {
        try {
            result.folder = co_await service.pickFolder(suggesting);
        } catch (const FolderAccessError &error) {
            result.accessError = error;
        } catch (const BookmarkError &error) {
            result.bookmarkError = error;
        }
        done = true;
    };
    // A QCoro task starts running at the call, and dropping the returned task does not cancel it.
    // Completion is therefore tracked through done instead.
    run();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns Pick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    return result;
}

} // namespace

TEST(FolderAccessService, PicksAFolderStartingInDownloadsWhenAsked)
{
    TempHome home;
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("My Files"));
    QDir().mkpath(chosen);
    // The answer ends in a slash while the expectations below use the path without one, so the
    // url, name and bookmark must all come from the trimmed path. An untrimmed path would have an
    // empty last component as its name.
    FakeFolderChooser chooser(chosen + QStringLiteral("/"));
    FolderAccessService service(chooser);

    const Pick suggested = pick(service, true);
    ASSERT_TRUE(suggested.folder);
    EXPECT_EQ(suggested.folder->url, QUrl::fromLocalFile(chosen));
    EXPECT_EQ(suggested.folder->displayName, QStringLiteral("My Files"));
    EXPECT_EQ(Bookmark::resolve(suggested.folder->bookmarkData), chosen);

    pick(service, false);
    // Fatal, because at(0) and at(1) below need both requests to exist.
    ASSERT_EQ(chooser.requests().size(), 2);
    // The extra parentheses around the Request keep the preprocessor from splitting the braced
    // list at its commas.
    EXPECT_EQ(
        chooser.requests().at(0),
        (FolderChooser::Request{QStringLiteral("Choose Folder"),
                                QStringLiteral("Kavvo only indexes folders you select."), Paths::downloadsDir()}));
    EXPECT_EQ(chooser.requests().at(1).startFolder, std::nullopt); // left to the system
}

TEST(FolderAccessService, CancellingThePickerThrowsCancelled)
{
    FakeFolderChooser chooser; // answers "cancelled"
    FolderAccessService service(chooser);
    const Pick cancelled = pick(service, true);
    ASSERT_TRUE(cancelled.accessError);
    EXPECT_EQ(cancelled.accessError->kind(), FolderAccessError::Kind::cancelled);
    EXPECT_EQ(cancelled.accessError->message(), QStringLiteral("Folder selection was cancelled."));

    chooser.setAnswer(QStringLiteral("relative/folder")); // nothing lasting can be kept of it
    const Pick unkept = pick(service, true);
    ASSERT_TRUE(unkept.bookmarkError);
    EXPECT_EQ(unkept.bookmarkError->kind(), BookmarkError::Kind::unreadable);
}

TEST(FolderAccessService, KeepsOneOpenAccessPerRootUntilStopped)
{
    QTemporaryDir first;
    QTemporaryDir second;
    FakeFolderChooser chooser;
    FolderAccessService service(chooser);

    // The count is asked of Bookmark by path, not of the service, so it shows whether access is
    // really held and not just remembered.
    const FolderAccessService::Access opened = service.startAccess(kRoot, *Bookmark::create(first.path()));
    EXPECT_EQ(opened.url, QUrl::fromLocalFile(first.path()));
    EXPECT_EQ(opened.refreshedBookmark, std::nullopt); // bookmarks here never go stale
    EXPECT_EQ(Bookmark::openAccessCount(first.path()), 1);

    // A second start closes the first access before it opens the new one.
    service.startAccess(kRoot, *Bookmark::create(second.path()));
    EXPECT_EQ(Bookmark::openAccessCount(first.path()), 0);
    EXPECT_EQ(Bookmark::openAccessCount(second.path()), 1);
    EXPECT_EQ(service.url(kRoot), QUrl::fromLocalFile(second.path()));

    service.stopAccess(kRoot);
    service.stopAccess(kRoot); // nothing open: nothing happens
    service.stopAccess(QUuid::createUuid());
    EXPECT_EQ(Bookmark::openAccessCount(second.path()), 0);
    EXPECT_EQ(service.url(kRoot), std::nullopt);

    // A file: address is a bookmark too; stopAll closes everything.
    const QUuid other = QUuid::createUuid();
    service.startAccess(kRoot, *Bookmark::create(first.path()));
    service.startAccess(other, QUrl::fromLocalFile(second.path()).toString().toUtf8());
    service.stopAll();
    EXPECT_EQ(Bookmark::openAccessCount(first.path()), 0);
    EXPECT_EQ(Bookmark::openAccessCount(second.path()), 0);
    EXPECT_EQ(service.url(other), std::nullopt);
}

TEST(FolderAccessService, AFolderThatIsGoneOrUnreadableIsNotOpened)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("kept")));
    const QString file = dir.filePath(QStringLiteral("file.txt"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at once. It
    // gives a path that exists but is not a folder.
    QFile(file).open(QIODevice::WriteOnly);
    FakeFolderChooser chooser;
    FolderAccessService service(chooser);
    // Gives the root an open access for the first failing case to close. It is not reopened in the
    // loop, so the later cases start from a root without access.
    service.startAccess(kRoot, *Bookmark::create(dir.filePath(QStringLiteral("kept"))));

    struct Case
    {
        QByteArray bookmark;
        BookmarkError error;
    };
    // The notFound cases carry the last path component as the name, while the unreadable ones
    // carry none. Creating a bookmark for a folder that was never made must still succeed, as its
    // result is dereferenced here. The last entry is absolute, so it is refused for its bytes:
    // 0xff never occurs in valid UTF-8.
    const Case cases[] = {
        {*Bookmark::create(dir.filePath(QStringLiteral("Gone Folder"))),
         BookmarkError(BookmarkError::Kind::notFound, QStringLiteral("Gone Folder"))},
        {*Bookmark::create(file), BookmarkError(BookmarkError::Kind::notFound, QStringLiteral("file.txt"))},
        {QByteArray(), BookmarkError(BookmarkError::Kind::unreadable)},
        {QByteArray("relative/path"), BookmarkError(BookmarkError::Kind::unreadable)},
        {QByteArray("/bad\xff"), BookmarkError(BookmarkError::Kind::unreadable)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bookmark.toStdString());
        try {
            service.startAccess(kRoot, c.bookmark);
            ADD_FAILURE() << "opened";
        } catch (const BookmarkError &error) {
            EXPECT_EQ(error, c.error);
        }
        // A failed start leaves the root without access, also when it had one before.
        EXPECT_EQ(service.url(kRoot), std::nullopt);
        EXPECT_EQ(Bookmark::openAccessCount(dir.filePath(QStringLiteral("kept"))), 0);
    }
    EXPECT_EQ(BookmarkError(BookmarkError::Kind::notFound, QStringLiteral("Gone Folder")).message(),
              QStringLiteral("The folder “Gone Folder” couldn’t be found."));
}

// As root, permissions bind only once the read override is dropped.
TEST(FolderAccessService, AFolderWithoutReadPermissionIsAccessDenied)
{
    QTemporaryDir dir;
    // The trailing dot is deliberate: with the full stop of the message it must give "locked..",
    // which shows that the path is not tidied up.
    const QString locked = dir.filePath(QStringLiteral("locked."));
    QDir().mkpath(locked);
    const QByteArray encoded = QFile::encodeName(locked);
    ASSERT_EQ(::chmod(encoded.constData(), 0), 0);
    FakeFolderChooser chooser;
    FolderAccessService service(chooser);
    // Declared outside the block so that the result can be checked after the permissions are
    // restored.
    std::optional<FolderAccessError> denied;
    bool binds = false;
    {
        // Limited to this block, so only the attempt to open the folder runs without the override.
        WithoutReadOverride noOverride;
        binds = noOverride.permissionsBind();
        try {
            service.startAccess(kRoot, *Bookmark::create(locked));
        } catch (const FolderAccessError &error) {
            denied = error;
        }
    }
    ::chmod(encoded.constData(), 0700);
    // Where permissions do not bind, opening may well succeed, so the checks below would mean
    // nothing. The skip comes after the mode is set back to 0700, so the folder is accessible
    // again on either path.
    if (!binds)
        GTEST_SKIP() << "file permissions cannot be made to bind here";
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->kind(), FolderAccessError::Kind::accessDenied);
    // The path as it is, then the full stop: a name ending in "." shows two.
    EXPECT_EQ(denied->message(), QStringLiteral("Cannot access ") + locked + QStringLiteral("."));
    EXPECT_TRUE(denied->message().endsWith(QStringLiteral("locked..")));
    EXPECT_EQ(service.url(kRoot), std::nullopt);
    EXPECT_EQ(Bookmark::openAccessCount(locked), 0);
}
