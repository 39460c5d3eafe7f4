/*
 * Checks how the wish for reduced motion is worked out from a GNOME flag and a KDE factor, how
 * that factor is read from a kdeglobals file, and how watchers hear of changes to it. The first
 * tests pass their inputs in directly. The last two write the real kdeglobals under
 * XDG_CONFIG_HOME, so that variable must name a folder the tests may change, and both take the
 * file away again at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "platform/desktop/DesktopSettings.h"

namespace {

// Truncates, so shorter contents leave no tail of the earlier ones. A failed ASSERT returns from
// this helper only; the calling test goes on.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

} // namespace

TEST(DesktopSettingsTest, ReduceMotionRule)
{
    // Either desktop alone is enough to reduce motion: animations off, or a factor of exactly 0. A
    // factor of 0.25 is merely fast and doesn't count, and an unset value has no say.
    const struct
    {
        std::optional<bool> gnomeAnimations;
        std::optional<double> kdeFactor;
        bool reduce;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {true, std::nullopt, false},
        {false, std::nullopt, true},
        {std::nullopt, 1.0, false},
        {std::nullopt, 0.0, true},
        {std::nullopt, 0.25, false},
        {true, 0.0, true},
        {false, 1.0, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DesktopSettings::reduceMotionFrom(c.gnomeAnimations, c.kdeFactor), c.reduce)
            << "gnome " << (c.gnomeAnimations ? int(*c.gnomeAnimations) : -1) << ", kde "
            << (c.kdeFactor ? *c.kdeFactor : -1);
    }
}

TEST(DesktopSettingsTest, ReadsKdeAnimationSpeedFromItsGroupOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kdeglobals"));
    // The key counts only directly under [KDE], so neither [General] nor the nested [KDE][Colors]
    // supplies it. The [$i] suffix and the spaces around key and value are ignored. A word such as
    // "fast" gives no value, which matters because 0 would turn motion down.
    const struct
    {
        const char *contents;
        std::optional<double> factor;
    } cases[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", 0.0},
        {"[General]\nAnimationDurationFactor=0\n[KDE]\nLookAndFeelPackage=x\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor[$i]=0.5\n", 0.5},
        {"[KDE]\n  AnimationDurationFactor = 0.125 \n[Icons]\nTheme=breeze\n", 0.125},
        {"[KDE]\nAnimationDurationFactor=fast\n", std::nullopt},
        {"[KDE][Colors]\nAnimationDurationFactor=0\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        writeFile(path, c.contents);
        EXPECT_EQ(DesktopSettings::kdeAnimationDurationFactor(path), c.factor) << c.contents;
    }
    EXPECT_EQ(DesktopSettings::kdeAnimationDurationFactor(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}

// The user's kdeglobals in the configuration folder turns motion down.
TEST(DesktopSettingsTest, ReduceMotionReadsTheUsersKdeSettings)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty value would make the path relative and put the file in the working folder.
    ASSERT_FALSE(config.isEmpty());
    const QString path = QDir(config).filePath(QStringLiteral("kdeglobals"));
    writeFile(path, "[KDE]\nAnimationDurationFactor=0\n");
    EXPECT_TRUE(DesktopSettings::reduceMotion());
    QFile::remove(path);
}

// Writing, changing and removing the user's kdeglobals each tell the watchers, after which
// reduceMotion() reads the new value; a watcher that has gone is not called.
TEST(DesktopSettingsTest, WatchersAreToldWhenTheUsersKdeSettingsChange)
{
    const QString path = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("kdeglobals"));
    // Starts without the file, so that the first step is a creation and not a change.
    QFile::remove(path);
    int told = 0;
    auto watcher = std::make_unique<QObject>();
    DesktopSettings::onReduceMotionChanged(watcher.get(), [&told] { ++told; });
    int toldGone = 0;
    {
        QObject gone;
        // Destroyed at the closing brace, before the first change, so its counter has to stay 0.
        DesktopSettings::onReduceMotionChanged(&gone, [&toldGone] { ++toldGone; });
    }
    const struct
    {
        const char *contents; // nullptr: the file is removed
        bool reduce;
    } steps[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[KDE]\nAnimationDurationFactor=1\n", false},
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {nullptr, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.contents ? step.contents : "removed");
        // Compared with the count before the step and not with an exact number, since truncating
        // and then writing may be noticed as more than one change.
        const int before = told;
        if (step.contents)
            writeFile(path, step.contents);
        else
            QFile::remove(path);
        EXPECT_TRUE(QTest::qWaitFor([&] { return told > before; }, 10'000));
        EXPECT_EQ(DesktopSettings::reduceMotion(), step.reduce);
    }
    EXPECT_EQ(toldGone, 0);
}
