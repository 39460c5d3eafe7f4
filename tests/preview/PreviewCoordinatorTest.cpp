/*
 * Drives preview coordinators against a fake panel that logs each call as a string, so the tests
 * can compare what was called and in which order. A coordinator reaches the panel through a
 * provider function, and two coordinators given the same provider share one window. The fixture
 * also notes whether a panel was ever asked for, which shows that closing alone makes none.
 */
#include <gtest/gtest.h>

#include "preview/PreviewCoordinator.h"
#include "support/FakePreviewPanel.h"
#include "support/QtPrinters.h"

namespace {

class PreviewCoordinatorTest : public ::testing::Test
{
protected:
    // The panel, made when a coordinator first asks for it.
    PreviewPanel::Provider provider()
    {
        // Asked with false, this gives null until an earlier call has asked with true; from then
        // on either call gives the same panel.
        return [this](bool make) -> PreviewPanel * {
            made = made || make;
            return made ? &panel : nullptr;
        };
    }

    static QList<QUrl> files(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls.append(QUrl::fromLocalFile(QStringLiteral("/home/me/") + name));
        return urls;
    }

    FakePreviewPanel panel;
    bool made = false;
};

TEST_F(PreviewCoordinatorTest, TheStartIndexIsClampedToTheList)
{
    struct Case
    {
        QStringList names;
        int start;
        int expected;
    };
    // An empty list has no valid index, yet 0 is expected for it, not -1.
    const Case cases[] = {
        {{"a.txt", "b.png", "c.pdf"}, 1, 1},
        {{"a.txt", "b.png", "c.pdf"}, 7, 2},
        {{"a.txt", "b.png", "c.pdf"}, -2, 0},
        {{}, 3, 0},
    };
    for (const Case &c : cases) {
        PreviewCoordinator coordinator(provider());
        coordinator.preview(files(c.names), c.start);
        EXPECT_EQ(coordinator.currentIndex(), c.expected);
        EXPECT_EQ(coordinator.numberOfPreviewItems(), c.names.size());
        EXPECT_EQ(panel.calls.first(),
                  QStringLiteral("reloaded [%1] at %2").arg(c.names.join(QStringLiteral(", "))).arg(c.expected));
        // With an old log, first() would find an earlier case's reload; with a visible panel, the
        // next preview would meet an open window.
        panel.calls.clear();
        panel.visible = false;
    }
}

TEST_F(PreviewCoordinatorTest, AnOpenWindowSwitchesToTheNewItemsWithoutReopening)
{
    PreviewCoordinator library(provider());
    PreviewCoordinator shelf(provider());

    library.preview(files({QStringLiteral("a.txt"), QStringLiteral("b.png")}), 1);
    shelf.preview(files({QStringLiteral("c.pdf")}), 0);

    EXPECT_EQ(panel.calls,
              (QStringList{QStringLiteral("reloaded [a.txt, b.png] at 1"), QStringLiteral("presented"),
                           QStringLiteral("reloaded [c.pdf] at 0")}));
    EXPECT_EQ(shelf.previewItem(0), QUrl::fromLocalFile(QStringLiteral("/home/me/c.pdf")));
}

TEST_F(PreviewCoordinatorTest, CloseClosesTheWindowOnlyWhenThereIsOne)
{
    PreviewCoordinator coordinator(provider());
    coordinator.close();
    EXPECT_FALSE(made);
    EXPECT_TRUE(panel.calls.isEmpty());

    coordinator.preview(files({QStringLiteral("a.txt")}), 0);
    coordinator.close();
    EXPECT_EQ(panel.calls.last(), QStringLiteral("closed"));
    // The list stays for the next preview.
    EXPECT_EQ(coordinator.numberOfPreviewItems(), 1);

    PreviewCoordinator without;
    without.preview(files({QStringLiteral("b.txt")}), 0);
    without.close();
    EXPECT_EQ(without.urls(), files({QStringLiteral("b.txt")}));
    // Still the first coordinator's reloaded, presented and closed: one built without a provider
    // keeps its list but reaches no panel.
    EXPECT_EQ(panel.calls.size(), 3);
}

} // namespace
