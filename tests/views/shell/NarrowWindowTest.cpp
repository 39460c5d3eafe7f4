// The library window at its minimum size, at 800 × 600 and at its default size, light and dark:
// every page lays itself out to the width it gets or scrolls, the title ends in "…" where it
// doesn't fit, and the downloads table keeps its Name column.

#include "support/Artifacts.h"
#include "support/LibraryViewFixture.h"

#include "../library/DarkPalette.h"
#include "views/dashboard/HomeDashboardView.h"
#include "views/dashboard/HomeDownloadRow.h"
#include "views/dashboard/HomeDownloadsTable.h"
#include "views/common/LineLimitedLabel.h"
#include "views/shell/LibrarySplitView.h"
#include "views/shell/LibraryWindow.h"
#include "views/shell/ResultsPane.h"
#include "views/shell/RootView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// A visible widget that reaches past its parent is cut off, unless the parent is a scroll
// area's viewport that shows a scroll bar that way.
void expectNothingCutOff(const QWidget &parent, const QString &where)
{
    // A scroll area is the parent of its viewport, so looking one level up tells whether the given
    // widget might be one.
    const auto *scroll = parent.parentWidget() ? qobject_cast<const QAbstractScrollArea *>(parent.parentWidget())
                                               : nullptr;
    // Scroll bars are children of the area as well; comparing with viewport() keeps the looser
    // rule to the viewport alone.
    const bool viewport = scroll && scroll->viewport() == &parent;
    for (QObject *object : parent.children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // Child windows are placed in screen coordinates, so comparing them with the parent would
        // mean nothing. Hidden widgets may keep an old geometry.
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        const QRect geometry = child->geometry();
        // Grows into a path from the window down, so a failure names the widget even when it has
        // no object name.
        const QString name = where + QLatin1Char('/') + QString::fromLatin1(child->metaObject()->className())
                           + QLatin1Char('#') + child->objectName();
        if (viewport) {
            // Compares sizes, not positions, because scrolled content may rightly start at a
            // negative offset. A page 900 wide in a viewport of 800 passes only if the horizontal
            // bar is visible.
            if (geometry.width() > parent.width()) {
                EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible()) << name.toStdString();
            }
            if (geometry.height() > parent.height()) {
                EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << name.toStdString();
            }
        } else {
            // A child's geometry is in its parent's coordinates, as is rect(), so the two compare
            // directly.
            EXPECT_TRUE(parent.rect().contains(geometry))
                << name.toStdString() << " at " << geometry.x() << "," << geometry.y() << " " << geometry.width()
                << "×" << geometry.height() << " in " << parent.width() << "×" << parent.height();
        }
        expectNothingCutOff(*child, name);
    }
}

// Seeds long names for files and folder, so that the layouts are tested with text that is hard to
// fit.
class NarrowWindowTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        QList<SeedFile> seeds;
        const FileCategory categories[] = {FileCategory::images, FileCategory::documents, FileCategory::videos,
                                           FileCategory::audio, FileCategory::archives};
        // The last days' files, so that the dashboard's recent files show too.
        const int today = -int(seedBase().daysTo(QDateTime::currentDateTimeUtc()));
        // Three files share each day, so index / 3 spreads twelve files over today and the three
        // days before. Sizes run from 1 to 12 MB, and the five categories repeat in turn.
        for (int index = 0; index < 12; ++index) {
            seeds.append(SeedFile(QStringLiteral("a file with a rather long name number %1.bin").arg(index),
                                  1'000'000LL * (index + 1), today + index / 3, categories[index % 5], false,
                                  QStringLiteral("downloads.example.com"), QStringLiteral("org.mozilla.firefox")));
        }
        // The folder's name becomes the window's title, and it has to be too long for a window 800
        // wide.
        root = addRoot(QStringLiteral("/home/me/Downloads from the old laptop, sorted and renamed"), seeds);
        reload();
    }

    // The window at `size`, shown.
    void show(LibraryWindow &window, QSize size)
    {
        window.resize(size);
        window.show();
        // A failure here returns from this helper only; the test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }

    static void settle()
    {
        // Layouts and the dashboard's later parts take a few turns of the loop.
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
    }

    std::shared_ptr<FolderRoot> root;
};

// The functions take the model and the folder as arguments because the table below outlives any
// one test and can't capture them.
struct Page
{
    const char *name;
    std::function<void(LibraryViewModel &, const FolderRoot &)> go;
};

const Page kPages[] = {
    {"dashboard", [](LibraryViewModel &model, const FolderRoot &) { model.selectCategory(FileCategory::home); }},
    {"cleanup", [](LibraryViewModel &model, const FolderRoot &) { model.selectTool(SidebarTool::cleanup); }},
    {"downloaded-from",
     [](LibraryViewModel &model, const FolderRoot &) { model.selectTool(SidebarTool::downloadedFrom); }},
    {"results-grid",
     [](LibraryViewModel &model, const FolderRoot &root) {
         // Both results pages set their mode first, since the model keeps the one left by the page
         // before.
         model.setViewMode(ViewMode::grid);
         model.selectRoot(root);
     }},
    {"results-list",
     [](LibraryViewModel &model, const FolderRoot &root) {
         model.setViewMode(ViewMode::list);
         model.selectRoot(root);
     }},
};

} // namespace

TEST_F(NarrowWindowTest, EveryPageFitsOrScrollsFromTheMinimumSizeUp)
{
    LibraryWindow window(*model);
    // Taken from the window rather than written down, so the test follows the layout when it
    // changes.
    const QSize minimum = window.minimumSizeHint();
    // A desktop's window of 800 × 600 must be possible.
    EXPECT_LE(minimum.width(), 800);
    EXPECT_LE(minimum.height(), 600);
    show(window, {1280, 820});
    // The window is reused in light and dark, so each page is also laid out again after a palette
    // change.
    for (const bool dark : {false, true}) {
        window.setPalette(dark ? darkPalette() : QApplication::palette());
        for (const QSize size : {minimum, QSize(800, 600), QSize(1280, 820)}) {
            window.resize(size);
            for (const Page &page : kPages) {
                // Gives names such as "cleanup-800x600-dark", used for the trace, the failure path
                // and the picture.
                const QString where = QStringLiteral("%1-%2x%3%4")
                                          .arg(QString::fromLatin1(page.name))
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(dark ? QStringLiteral("-dark") : QString());
                SCOPED_TRACE(where.toStdString());
                page.go(*model, *root);
                // Must come before the check, or geometries of the previous page or size would be
                // measured.
                settle();
                expectNothingCutOff(window, where);
                saveArtifact(window, QStringLiteral("window-") + where);
            }
        }
    }
}

TEST_F(NarrowWindowTest, ALongTitleEndsInAnEllipsis)
{
    LibraryWindow window(*model);
    show(window, {800, 600});
    model->selectRoot(*root);
    settle();
    LineLimitedLabel *title = window.rootView()->splitView()->titleLabel();
    EXPECT_EQ(title->fullText(), root->displayName());
    // An ASSERT, as the lines below read the first line and there must be one.
    ASSERT_EQ(title->shownLines().size(), 1);
    EXPECT_TRUE(title->shownLines().first().endsWith(QStringLiteral("…")));
    // The "…" counts as one character, so at least four of the title's own must remain; a lone
    // ellipsis would say nothing.
    EXPECT_GT(title->shownLines().first().size(), 4);
    // Measured in the label's own font: the shortened text must really fit, not just end in the
    // right character.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->shownLines().first()), title->contentsRect().width());
}

// Where the page is too narrow, the right column goes under the left one and the downloads drop
// their Source column; the Name column always keeps its width.
TEST_F(NarrowWindowTest, TheDashboardStacksItsColumnsAndKeepsTheNameColumn)
{
    LibraryWindow window(*model);
    // A window size and what the dashboard should do at it.
    struct Case
    {
        QSize size;
        bool sideBySide;
        bool source;
    };
    // The same window shrinks from case to case, so the dashboard must rearrange itself while
    // shown, not only when first built.
    for (const Case &each : {Case{{1280, 820}, true, true}, Case{{800, 600}, false, false},
                             Case{window.minimumSizeHint(), false, false}}) {
        SCOPED_TRACE(each.size.width());
        show(window, each.size);
        settle();
        auto *home =
            qobject_cast<HomeDashboardView *>(window.rootView()->splitView()->resultsPane()->pageWidget(
                ResultsPane::Page::homeDashboard));
        ASSERT_NE(home, nullptr);
        HomeDownloadsTable *table = home->downloadsTable();
        settle();
        EXPECT_EQ(home->columnsSideBySide(), each.sideBySide);
        EXPECT_EQ(table->showsSource(), each.source);
        // With no rows the loop below would pass without checking anything.
        ASSERT_FALSE(table->rows().isEmpty());
        for (HomeDownloadRow *row : table->rows())
            EXPECT_GE(row->nameLabel()->width(), HomeDownloadRow::kNameMinimumWidth);
        // The columns stack so that the page never needs to scroll sideways; only vertical
        // scrolling is accepted.
        EXPECT_FALSE(home->scrollArea()->horizontalScrollBar()->isVisible());
        // The whole page, scrolled parts too.
        saveArtifact(*home->scrollArea()->widget(), QStringLiteral("dashboard-page-%1").arg(each.size.width()));
        // The column sits deeper in the widget tree, so its corner is mapped into the dashboard's
        // coordinates first.
        const QRect right(home->rightColumn()->mapTo(home, QPoint(0, 0)), home->rightColumn()->size());
        // Once stacked, the right column must end within the visible width, which shows that it
        // really moved under the left one.
        if (!each.sideBySide) {
            EXPECT_LE(right.right(), home->scrollArea()->viewport()->width());
        }
    }
}
