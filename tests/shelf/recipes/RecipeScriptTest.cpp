/*
 * Runs real shell scripts through recipes and checks the notice or failure text that comes back.
 * The fixture writes small scripts to the scripts folder, wraps a script's name in a recipe of one
 * step and hands it to the runner with a fake clipboard and desktop; result or error then becomes
 * one text to compare. Two tests call RecipeScript directly instead, to look at the captured
 * output files and at how the first line is picked. The scripts folder is shared between tests, so
 * the fixture clears it before and after each one. Some scripts report back through files whose
 * paths they get from environment variables.
 */
#include <gtest/gtest.h>

#include "RecipeFixtures.h"
#include "platform/core/Executors.h"
#include "platform/core/ScriptProcess.h"
#include "shelf/export/ShelfExportBackend.h"
#include "shelf/recipes/RecipeScript.h"
#include "shelf/recipes/ShelfRecipeError.h"
#include "shelf/recipes/ShelfRecipeRunner.h"
#include "shelf/recipes/ShelfRecipeStore.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeSystemClipboard.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>

using namespace RecipeFixtures;

namespace {

using Outcome = std::variant<ShelfRecipeResult, QString>;

class RecipeScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A script left by another test would be found by its name, so the folder is removed and
        // then made anew for script() to write into.
        QDir(scripts()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(scripts()));
    }

    void TearDown() override
    {
        // Lets scripts start again after a test that called stopAll. Both calls are static, so
        // their effect would outlast the fixture and reach later tests in the same process.
        ScriptProcess::allowStarts();
        QDir(scripts()).removeRecursively();
    }

    static QString scripts() { return ShelfRecipeStore::scriptsFolder(); }

    // An executable script in the Scripts folder with this body under a POSIX shell.
    static QString script(const QString &name, const QByteArray &body)
    {
        const QString path = scripts() + QLatin1Char('/') + name;
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_TRUE(write(path, "#!/bin/sh\n" + body));
        // Sets the execute bit the script needs to start; plain.sh in FailuresSayWhy is written
        // without it and fails.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString file(const QString &name)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(write(path, "data"));
        return path;
    }

    // Takes the runner's whole path: the paths become file items in the given order, which is also
    // the order of the script's arguments, and outcome() turns the run into a result or an error
    // text.
    Outcome run(const QString &name, const QStringList &paths)
    {
        QList<ShelfItem> items;
        for (const QString &path : paths)
            items.append(ShelfItem::file(path));
        const ShelfRecipe recipe{QUuid::createUuid(), QStringLiteral("Script"), QStringLiteral("terminal"),
                                 {ShelfRecipeStep::runScript(name)}};
        return outcome(ShelfRecipeRunner::run(recipe, items, {services, clipboard, desktop, executors.io()}));
    }

    // Either alternative comes down to one text, so a test compares it without saying which it
    // expects; the wording tells success from failure.
    static QString text(const Outcome &outcome)
    {
        if (const auto *failure = std::get_if<QString>(&outcome))
            return *failure;
        return std::get<ShelfRecipeResult>(outcome).message;
    }

    QTemporaryDir dir;
    FakeSystemClipboard clipboard;
    FakeDesktopServices desktop;
    // Must stay above services, whose initializer uses executors.io(). Members are built in this
    // order and destroyed in reverse, so the executors outlive the backend.
    Executors executors;
    ShelfExportBackend services{executors.io()};
};

} // namespace

TEST_F(RecipeScriptTest, OnlyPlainNamesOfRegularFilesInTheScriptsFolderRun)
{
    // The link gets an existing, executable target, so link.sh is refused for being a link and not
    // for where it leads.
    const QString outside = dir.path() + QStringLiteral("/x.sh");
    ASSERT_TRUE(write(outside, "#!/bin/sh\n"));
    QFile::setPermissions(outside, QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(outside, scripts() + QStringLiteral("/link.sh")));
    ASSERT_TRUE(QDir().mkpath(scripts() + QStringLiteral("/sub")));
    const QString input = file(QStringLiteral("a.txt"));
    // The message repeats the name unchanged, so the empty name leaves two quotes side by side.
    // The folder sub does exist but is no regular file, and sub/../link.sh is more than a plain
    // name.
    for (const QString &name : {QStringLiteral("../x.sh"), QString(), QStringLiteral("."), QStringLiteral(".."),
                                QStringLiteral("missing.sh"), QStringLiteral("link.sh"), QStringLiteral("sub"),
                                QStringLiteral("sub/../link.sh")})
        EXPECT_EQ(text(run(name, {input})),
                  QStringLiteral("The script \u201C") + name + QStringLiteral("\u201D wasn't found in the Scripts folder."));
}

TEST_F(RecipeScriptTest, TheNoticeIsTheFirstLineOfOutputOrTheScriptsName)
{
    const QString input = file(QStringLiteral("a.txt"));
    // The output begins with an empty line and one of blanks, then has done with spaces around it.
    // The first line with text is taken and trimmed, and more is not shown. quiet.sh prints
    // nothing, so its notice is built from the name.
    script(QStringLiteral("x.sh"), "printf '\\n  \\t\\n  done  \\nmore\\n'\n");
    script(QStringLiteral("quiet.sh"), "exit 0\n");
    EXPECT_EQ(text(run(QStringLiteral("x.sh"), {input})), QStringLiteral("x.sh: done"));
    EXPECT_EQ(text(run(QStringLiteral("quiet.sh"), {input})), QStringLiteral("Ran \u201Cquiet.sh\u201D"));
}

TEST_F(RecipeScriptTest, FailuresSayWhy)
{
    const QString input = file(QStringLiteral("a.txt"));
    // On failure the reason comes from standard error, and the word on standard output is ignored.
    // The first error line is empty, so the second is used. Without any error text, as in
    // status.sh, the exit status is named.
    script(QStringLiteral("err.sh"), "echo ignored; printf '\\nno such album\\nlater\\n' >&2; exit 3\n");
    script(QStringLiteral("status.sh"), "exit 2\n");
    // $$ is the shell's own process id, so the script ends by a signal and has no exit status to
    // report.
    script(QStringLiteral("signal.sh"), "kill -KILL $$\n");
    const QString plain = scripts() + QStringLiteral("/plain.sh");
    ASSERT_TRUE(write(plain, "#!/bin/sh\n")); // not executable
    EXPECT_EQ(text(run(QStringLiteral("err.sh"), {input})), QStringLiteral("\u201Cerr.sh\u201D failed: no such album"));
    EXPECT_EQ(text(run(QStringLiteral("status.sh"), {input})),
              QStringLiteral("\u201Cstatus.sh\u201D failed: The script exited with status 2."));
    EXPECT_EQ(text(run(QStringLiteral("signal.sh"), {input})),
              QStringLiteral("\u201Csignal.sh\u201D failed: The script was stopped by a signal."));
    const QString notRun = text(run(QStringLiteral("plain.sh"), {input}));
    // The wording of the reason is left open. The prefix is 19 characters long, so a size above 20
    // asks for a reason of at least two.
    EXPECT_TRUE(notRun.startsWith(QStringLiteral("\u201Cplain.sh\u201D failed: ")) && notRun.size() > 20)
        << notRun.toStdString();
}

TEST_F(RecipeScriptTest, EveryPathArrivesAsOneArgumentAndNothingElseRuns)
{
    // If a shell parsed this path, it would fall apart at the spaces or create a file named pwned.
    // Both would show in the checks below.
    const QString odd = file(QStringLiteral("a b \"c\" 'd' $(touch pwned) `touch pwned`; touch pwned.txt"));
    const QString dash = file(QStringLiteral("-n"));
    const QString record = dir.path() + QStringLiteral("/arguments");
    // Ends each argument with a null byte, which no path can contain, so the borders stay clear
    // whatever the names hold. The argument count goes to standard output and becomes the notice.
    script(QStringLiteral("args.sh"), "printf '%s\\0' \"$@\" > \"$RECORD\"\necho \"$#\"\n");
    qputenv("RECORD", QFile::encodeName(record));
    const QString notice = text(run(QStringLiteral("args.sh"), {odd, dash}));
    qunsetenv("RECORD");
    EXPECT_EQ(notice, QStringLiteral("args.sh: 2"));
    EXPECT_EQ(read(record), QFile::encodeName(odd) + '\0' + QFile::encodeName(dash) + '\0');
    // Not in the inputs' folder, the test home (the Scripts and work folders among it) or here.
    QStringList pwned;
    for (const QString &folder : {dir.path(), QDir::homePath()}) {
        // The odd input ends in pwned.txt but begins with a, so this pattern does not match the
        // input itself.
        QDirIterator files(folder, {QStringLiteral("pwned*")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            pwned.append(files.next());
    }
    pwned += QDir::current().entryList({QStringLiteral("pwned*")}, QDir::Files);
    EXPECT_TRUE(pwned.isEmpty()) << pwned.join(QLatin1Char(' ')).toStdString();
}

TEST_F(RecipeScriptTest, AScriptThatNeverEndsIsStoppedAtQuit)
{
    const QString input = file(QStringLiteral("a.txt"));
    const QString pidFile = dir.path() + QStringLiteral("/pid");
    // exec replaces the shell with sleep under the same process id, so the id in the file belongs
    // to the process that has to end.
    script(QStringLiteral("forever.sh"), "echo $$ > \"$PIDFILE\"; exec sleep 100000\n");
    qputenv("PIDFILE", QFile::encodeName(pidFile));
    // Quitting once the script runs.
    std::chrono::steady_clock::time_point quitting;
    QTimer quit;
    quit.setInterval(20);
    // The timer needs a running event loop, so it fires while run() below waits. The lambda
    // borrows locals that live until the end of the test.
    QObject::connect(&quit, &QTimer::timeout, [&] {
        // Stays empty until the shell has written its id, and then a later tick looks again.
        // Stopping sooner could come before the script runs.
        if (read(pidFile).trimmed().isEmpty())
            return;
        quit.stop();
        quitting = std::chrono::steady_clock::now();
        ScriptProcess::stopAll();
    });
    quit.start();
    const QString notice = text(run(QStringLiteral("forever.sh"), {input}));
    qunsetenv("PIDFILE");
    EXPECT_LT(std::chrono::steady_clock::now() - quitting, std::chrono::seconds(3));
    EXPECT_EQ(notice, QStringLiteral("\u201Cforever.sh\u201D failed: The script was stopped by a signal."));
    const pid_t script = pid_t(read(pidFile).trimmed().toLong());
    // An unreadable id gives 0, and kill with 0 would address this test's own process group.
    ASSERT_GT(script, 0);
    // Signal 0 sends nothing and just asks whether the process exists. A zombie would still be
    // found, so ESRCH shows that the script has ended and was also reaped.
    EXPECT_TRUE(::kill(script, 0) != 0 && errno == ESRCH);
}

TEST_F(RecipeScriptTest, EndlessOutputGivesAShortNoticeAndLeavesShortFiles)
{
    const QString input = file(QStringLiteral("a.txt"));
    // 100 MB on one line, on standard output or on standard error.
    script(QStringLiteral("out.sh"), "head -c 100000000 /dev/zero | tr '\\0' x; printf '\\nlast\\n'\n");
    script(QStringLiteral("err.sh"), "head -c 100000000 /dev/zero | tr '\\0' e >&2; printf '\\nlast\\n' >&2; exit 1\n");
    // VmHWM is the peak resident size, which does not drop when memory is freed, so the difference
    // of two readings shows how far the peak rose between them. The number follows the label's 6
    // characters and is in kB, hence the factor 1024.
    const auto peakMemory = [] {
        const QByteArray status = read(QStringLiteral("/proc/self/status"));
        const qsizetype at = status.indexOf("VmHWM:");
        return status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong() * 1024;
    };
    const qint64 before = peakMemory();
    // A long line is cut to 299 characters and an ellipsis, 300 in all, not counting the prefix.
    const struct
    {
        QString name;
        QString notice;
    } cases[] = {
        {QStringLiteral("out.sh"), QStringLiteral("out.sh: ") + QString(299, u'x') + QChar(0x2026)},
        {QStringLiteral("err.sh"), QStringLiteral("\u201Cerr.sh\u201D failed: ") + QString(299, u'e') + QChar(0x2026)},
    };
    for (const auto &[name, notice] : cases) {
        const QString folder = dir.path() + QStringLiteral("/run-") + name;
        QString said;
        // Called without the runner, so the folder with the captured output is known. A failing
        // script therefore arrives as an exception, and its message is compared like a notice.
        try {
            said = RecipeScript::run(name, {input}, folder);
        } catch (const ShelfRecipeError &error) {
            said = error.message();
        }
        EXPECT_EQ(said, notice);
        // Each file keeps only its end.
        for (const QString &kept : {QStringLiteral("/stdout.txt"), QStringLiteral("/stderr.txt")}) {
            const QByteArray bytes = read(folder + kept);
            EXPECT_LE(bytes.size(), 64 * 1024) << name.toStdString();
            // The ending has 6 bytes. A stream the script did not use is too short to hold it and
            // is passed over.
            if (bytes.size() > 6) {
                EXPECT_TRUE(bytes.endsWith("\nlast\n")) << name.toStdString();
            }
        }
    }
    // Reading the output took next to no memory (all of it would take hundreds of MB).
    EXPECT_LT(peakMemory() - before, qint64(50) * 1024 * 1024);
}

TEST(RecipeScriptFirstLine, SkipsBlankLinesAndTrimsSpacesAndTabs)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    // In the row with the emoji, 298 letters are followed by a character of two UTF-16 units. It
    // would end at 300, past the 299 units kept, so it is dropped whole and 298 letters and the
    // ellipsis remain. In the last row the text comes after 70000 line breaks, beyond the part
    // that is read.
    const struct
    {
        QByteArray bytes;
        std::optional<QString> line;
    } cases[] = {
        {"", std::nullopt},
        {" \t\r\n\n", std::nullopt},
        {"\r\n\t done\t \r\nnext", QStringLiteral("done")},
        {"caf\xC3\xA9\n", QStringLiteral("caf\u00E9")},
        // Long lines are cut, never inside a character; only the start of the file is read.
        {" " + QByteArray(1000000, 'w') + "\nnext", QString(299, u'w') + QChar(0x2026)},
        {QByteArray(298, 'w') + "\xF0\x9F\x98\x80" + QByteArray(10, 'w'), QString(298, u'w') + QChar(0x2026)},
        {QByteArray(70000, '\n') + "late", std::nullopt},
    };
    for (const auto &each : cases) {
        ASSERT_TRUE(write(path, each.bytes));
        EXPECT_EQ(RecipeScript::firstLine(path), each.line) << each.bytes.left(40).constData();
    }
    // A missing file is treated like one without text and raises no error.
    EXPECT_EQ(RecipeScript::firstLine(dir.path() + QStringLiteral("/missing")), std::nullopt);
}
