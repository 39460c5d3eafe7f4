/*
 * Checks the export footer on two levels: its static text helpers with plain values, and the live
 * footer inside a shelf view. The live tests change the shelf or click a footer widget, then find
 * the footer's children by object name and compare what they show. Control runs both ways, since
 * the footer follows the shelf's phase, items and estimates, while its checkbox, menu and buttons
 * write back to the shelf. A fixture test runs its steps on one shelf, so later expectations
 * depend on the state left by earlier ones.
 */
#include "ShelfViewFixture.h"

#include "shelf/views/MultiFileDragHandle.h"
#include "shelf/views/ShelfExportFooter.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

// Finds a footer child by type and object name, so renaming a widget in the footer breaks these
// tests. The check is an EXPECT because googletest's ASSERT macros cannot be used in a function
// that returns a value.
template <typename T>
T *named(ShelfExportFooter *footer, const char *name)
{
    T *found = footer->findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

TEST(ShelfExportFooter, Texts)
{
    EXPECT_EQ(ShelfExportFooter::progressText(1, 3), QStringLiteral("Preparing 1 of 3…"));
    EXPECT_EQ(ShelfExportFooter::exportTitle(1), QStringLiteral("Export"));
    EXPECT_EQ(ShelfExportFooter::exportTitle(2), QStringLiteral("Export 2"));
    EXPECT_EQ(ShelfExportFooter::handOutTitle(1), QStringLiteral("Drag the file out"));
    EXPECT_EQ(ShelfExportFooter::handOutTitle(3), QStringLiteral("Drag all 3 out"));
    EXPECT_EQ(ShelfExportFooter::purpose(ExportPreset::email()),
              QStringLiteral("fits email limits, still sharp (2048 px JPEG)"));
    EXPECT_EQ(ShelfExportFooter::purpose(ExportPreset::original()), QStringLiteral("no changes, copied as they are"));
}

TEST(ShelfExportFooter, SavingBadge)
{
    struct Case
    {
        qint64 original;
        qint64 output;
        // No value means there was no original size to compare with, which is different from a
        // saving of 0.
        std::optional<int> percent;
        QString badge;
    };
    // The percentage is the part saved of the original: 1000 to 994 saves 6, or 0.6 %, which
    // rounds to 1. A growth from 1000 to 1200 keeps its sign as -20 but shows no badge, just as 0
    // does. The badge uses the real minus sign U+2212, not a hyphen.
    const Case cases[] = {
        {0, 0, std::nullopt, QString()},
        {1000, 994, 1, QStringLiteral("\u22121%")}, // 0.6 % rounds up
        {1000, 996, 0, QString()},                  // 0.4 % rounds down
        {1000, 995, 1, QStringLiteral("\u22121%")}, // halves away from zero
        {1000, 1000, 0, QString()},
        {1000, 1200, -20, QString()},
        {1000, 250, 75, QStringLiteral("\u221275%")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(ShelfExportFooter::savingPercent(c.original, c.output), c.percent);
        // The badge is made from the expected percentage, not the computed one, so a rounding
        // mistake does not fail this line too.
        EXPECT_EQ(ShelfExportFooter::badgeText(c.percent), c.badge);
    }
}

TEST_F(ShelfViewFixture, FooterFollowsThePhase)
{
    ShelfExportFooter *footer = view->footer();
    shelf->add({ShelfItem::link(QUrl(QStringLiteral("https://example.com")))});
    EXPECT_EQ(footer->currentPage()->objectName(), QStringLiteral("prepareFooter"));
    EXPECT_EQ(named<QPushButton>(footer, "exportButton")->text(), QStringLiteral("Export"));
    EXPECT_FALSE(named<QCheckBox>(footer, "zipToggle")->isVisible()) << "one item: nothing to zip";
    shelf->add({ShelfItem::text(QStringLiteral("t"))});
    EXPECT_EQ(named<QPushButton>(footer, "exportButton")->text(), QStringLiteral("Export 2"));
    EXPECT_TRUE(named<QCheckBox>(footer, "zipToggle")->isVisible());
    // A click instead of a call on the shelf proves that the checkbox itself passes its state on.
    named<QCheckBox>(footer, "zipToggle")->click();
    EXPECT_TRUE(shelf->zipResults());
    // No file items: the totals show at once, with no badge.
    EXPECT_FALSE(named<QWidget>(footer, "measuring")->isVisible());
    EXPECT_EQ(named<QLabel>(footer, "originalTotal")->text(), QStringLiteral("Zero KB"));
    EXPECT_FALSE(named<QLabel>(footer, "savingBadge")->isVisible());

    // The phase is set by hand, so the exporting page can be checked without running an export.
    shelf->setPhase(ShelfStore::Phase::exporting(1, 3));
    EXPECT_EQ(footer->currentPage()->objectName(), QStringLiteral("exportingFooter"));
    EXPECT_FALSE(footer->runDefaultAction()) << "Return exports only from the prepare footer";
    EXPECT_EQ(named<QLabel>(footer, "progressText")->text(), QStringLiteral("Preparing 1 of 3…"));
    EXPECT_EQ(named<QProgressBar>(footer, "exportProgress")->value(), 1);
    EXPECT_EQ(named<QProgressBar>(footer, "exportProgress")->maximum(), 3);
    // With a total of 0 the maximum is held at 1, because a QProgressBar whose minimum and maximum
    // are both 0 turns into a busy indicator.
    shelf->setPhase(ShelfStore::Phase::exporting(0, 0));
    EXPECT_EQ(named<QProgressBar>(footer, "exportProgress")->maximum(), 1);

    const QList<QUrl> results{QUrl::fromLocalFile(makeFile(QStringLiteral("a.jpg"))),
                              QUrl::fromLocalFile(makeFile(QStringLiteral("b.jpg"))),
                              QUrl::fromLocalFile(makeFile(QStringLiteral("c.jpg")))};
    shelf->showResults(results);
    EXPECT_EQ(footer->currentPage()->objectName(), QStringLiteral("readyFooter"));
    EXPECT_EQ(named<QLabel>(footer, "handOutTitle")->text(), QStringLiteral("Drag all 3 out"));
    EXPECT_EQ(footer->handOut()->urls(), results);
    EXPECT_EQ(footer->handOut()->toolTip(), QStringLiteral("Drag the prepared files to any app"));
    named<QPushButton>(footer, "showInFolderButton")->click();
    // The fixture's desktop records each request as text, so this checks both the paths and their
    // order in one call.
    EXPECT_EQ(desktop.calls.last(), QStringLiteral("revealed [") + results[0].toLocalFile() + ", "
                                        + results[1].toLocalFile() + ", " + results[2].toLocalFile() + "]");

    // Going back drops the results but keeps the two items added at the start, so they can be
    // exported again.
    named<QPushButton>(footer, "backButton")->click();
    EXPECT_EQ(footer->currentPage()->objectName(), QStringLiteral("prepareFooter"));
    EXPECT_TRUE(shelf->results().isEmpty());
    EXPECT_EQ(shelf->items().size(), 2);
}

TEST_F(ShelfViewFixture, ReturnInTheGridExports)
{
    // Without export services the export ends at once with its error; what counts is that it ran.
    shelf->add({ShelfItem::text(QStringLiteral("t"))});
    grid().setFocus();
    // The key goes to the grid, not to the export button, so the grid has to pass Return on.
    QTest::keyClick(&grid(), Qt::Key_Return);
    EXPECT_TRUE(shelf->errorMessage().has_value());
}

TEST_F(ShelfViewFixture, PresetPickerShowsEveryPresetAndSetsTheShelfsPreset)
{
    ShelfExportFooter *footer = view->footer();
    shelf->add({ShelfItem::text(QStringLiteral("t"))});
    auto *picker = named<QToolButton>(footer, "presetPicker");
    EXPECT_EQ(picker->text(), ExportPreset::email().name);
    EXPECT_EQ(picker->toolTip(), ShelfExportFooter::purpose(ExportPreset::email()));
    EXPECT_EQ(named<QLabel>(footer, "presetDetail")->text(), ExportPreset::email().detail);
    QStringList rows;
    QAction *web = nullptr;
    for (QAction *action : picker->menu()->actions()) {
        // The checkable actions are the presets. The heading, the menu's first action, is not
        // checkable and so stays out of the count.
        if (action->isCheckable())
            rows.append(action->text());
        // The preset is found by the id in the action's data, which does not depend on the wording
        // of the row.
        if (action->data().toString() == QLatin1String("web"))
            web = action;
    }
    ASSERT_EQ(rows.size(), ExportPreset::all().size());
    EXPECT_EQ(rows.first(), ExportPreset::email().name + QStringLiteral(" — ") + ShelfExportFooter::purpose(ExportPreset::email()));
    EXPECT_EQ(picker->menu()->actions().first()->text(), QStringLiteral("Prepare for"));
    ASSERT_NE(web, nullptr);
    web->trigger();
    EXPECT_EQ(shelf->preset(), ExportPreset::web());
    EXPECT_EQ(picker->text(), ExportPreset::web().name);
    EXPECT_TRUE(web->isChecked());
}

TEST_F(ShelfViewFixture, AFailedEstimateIsSettledAndTheOthersAreTotalled)
{
    TableEstimates estimates;
    // Saving 6 of 1000 bytes is 0.6 %, shown as 1 %, although both totals read 1 KB. The badge
    // must therefore come from the byte counts and not from the rounded labels.
    estimates.table.insert(QStringLiteral("a.jpg"), ExportEstimate{1000, 994, QSizeF(10, 10), QStringLiteral("jpg"), true});
    estimates.failing.insert(QStringLiteral("folder"));
    shelf->setServices(&estimates);
    QDir(home.path()).mkdir(QStringLiteral("folder"));
    ShelfExportFooter *footer = view->footer();

    shelf->add({ShelfItem::file(makeFile(QStringLiteral("a.jpg"), 1000)),
                ShelfItem::file(QDir(home.path()).filePath(QStringLiteral("folder")))});
    QCoreApplication::processEvents();
    // Settled means that no estimate is still awaited, even if one failed; complete also needs
    // each one to have succeeded. The footer stops measuring on the first, so one failure cannot
    // keep it waiting.
    EXPECT_TRUE(shelf->estimatesSettled());
    EXPECT_FALSE(shelf->estimatesComplete());
    EXPECT_FALSE(named<QWidget>(footer, "measuring")->isVisible());
    EXPECT_EQ(named<QLabel>(footer, "originalTotal")->text(), QStringLiteral("1 KB"));
    EXPECT_EQ(named<QLabel>(footer, "outputTotal")->text(), QStringLiteral("1 KB"));
    EXPECT_TRUE(named<QLabel>(footer, "savingBadge")->isVisible());
    EXPECT_EQ(named<QLabel>(footer, "savingBadge")->text(), QStringLiteral("\u22121%"));
}

TEST_F(ShelfViewFixture, MeasuringShowsUntilEveryFileIsEstimated)
{
    ShelfExportFooter *footer = view->footer();
    // No estimating services: the file waits for its estimate.
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("a.jpg")))});
    EXPECT_TRUE(named<QWidget>(footer, "measuring")->isVisible());
    EXPECT_FALSE(named<QWidget>(footer, "sizeTotals")->isVisible());
    // Estimates are matched to items by id. Going from 2000 to 1000 bytes gives the 50 % below.
    shelf->setEstimates({{item(0).id, ExportEstimate{2000, 1000, std::nullopt, QStringLiteral("jpg"), true}}});
    EXPECT_FALSE(named<QWidget>(footer, "measuring")->isVisible());
    EXPECT_EQ(named<QLabel>(footer, "savingBadge")->text(), QStringLiteral("\u221250%"));
}
