// The selection rules: clicks with and without modifiers, ranges and their anchor, selection
// mode, marquee, select all, context menus and the release that clears.

#include "LibraryViewModelFixture.h"

#include "platform/core/Logging.h"
#include "platform/core/SystemClock.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Plays clicks, marquees, long presses and menu actions on a view model and checks the selected
// set, the primary file and selection mode. Most rules are rows of a table: helpers build the
// steps, and one parameterised test turns result positions into file ids, replays the steps and
// compares the end state. The tests after it cover what a table of steps cannot show: event times
// against the last file click, display order and log output.
constexpr int kHidden = 0; // a file the results do not show

enum class Op { click, select, setSelection, beginSelectionMode, endSelectionMode, selectAll, context };

// Operations on one file read the first entry, so their list must not be empty. A marquee uses the
// whole list; ending selection mode and selecting all use none of it.
struct Step
{
    Op op;
    QList<int> files; // result positions counted from 1; kHidden for a file not shown
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Pages matter because select all works on the browser page but does nothing on the other three.
enum class Page { browser, home, cleanup, duplicates };

// An empty primary means that no file is primary. The order of the selected positions is
// irrelevant, as they are compared as a set.
struct SelectionCase
{
    const char *name;
    QList<Step> steps;
    std::optional<int> primary;
    QList<int> selected;
    bool selectionMode = false;
    Page page = Page::browser;
};

// GoogleTest finds this by argument type and prints the readable name on failure. The names
// contain spaces, which test names may not, so the suite numbers its cases instead.
void PrintTo(const SelectionCase &c, std::ostream *os)
{
    *os << c.name;
}

Step click(int n, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Op::click, {n}, modifiers};
}
Step ctrl(int n)
{
    return click(n, Qt::ControlModifier);
}
Step shift(int n)
{
    return click(n, Qt::ShiftModifier);
}
// The positions become a set, so the order given here cannot influence which file turns primary;
// display order decides.
Step marquee(QList<int> files)
{
    return {Op::setSelection, files};
}
Step longPress(int n)
{
    return {Op::beginSelectionMode, {n}};
}
const Step endMode{Op::endSelectionMode, {}};
const Step all{Op::selectAll, {}};
Step context(int n)
{
    return {Op::context, {n}};
}
// Selects without a click, which also allows a file that is not shown to be made the starting
// point of a range.
Step select(int n)
{
    return {Op::select, {n}};
}

class SelectionRules : public LibraryViewModelTest, public ::testing::WithParamInterface<SelectionCase>
{
protected:
    // Position 0 maps to the hidden id; the other positions are passed to the fixture, which
    // counts from 1.
    QUuid idAt(int n) { return n == kHidden ? hidden : id(n); }

    // A fresh random id, so it belongs to none of the fixture's files.
    QUuid hidden = QUuid::createUuid();
};

// Checks the state after the last step only; a rule about an intermediate state needs a case that
// ends there.
TEST_P(SelectionRules, LeaveThisSelection)
{
    const SelectionCase &c = GetParam();
    model->setFiles(files);
    switch (c.page) {
    case Page::browser:
        model->setSelectedCategory(FileCategory::all);
        break;
    // Nothing to set: the model starts on the home dashboard.
    case Page::home:
        break;
    case Page::cleanup:
        model->setSelectedTool(SidebarTool::cleanup);
        break;
    case Page::duplicates:
        model->setSelectedTool(SidebarTool::duplicates);
        break;
    }
    for (const Step &step : c.steps) {
        // Built for every step although only the marquee takes the set; for an empty marquee it
        // stays empty, which clears the selection.
        QSet<QUuid> ids;
        for (int n : step.files)
            ids.insert(idAt(n));
        switch (step.op) {
        case Op::click:
            model->click(idAt(step.files.first()), step.modifiers);
            break;
        case Op::select:
            model->select(idAt(step.files.first()));
            break;
        case Op::setSelection:
            model->setSelection(ids);
            break;
        case Op::beginSelectionMode:
            model->beginSelectionMode(idAt(step.files.first()));
            break;
        case Op::endSelectionMode:
            model->endSelectionMode();
            break;
        case Op::selectAll:
            model->selectAll();
            break;
        case Op::context:
            model->prepareContextAction(idAt(step.files.first()));
            break;
        }
    }
    QSet<QUuid> expected;
    for (int n : c.selected)
        expected.insert(idAt(n));
    EXPECT_EQ(model->selectedFileIDs(), expected);
    // The set has no order and cannot tell which file is primary, so that is compared separately.
    EXPECT_EQ(model->selectedFileID(), c.primary ? std::optional<QUuid>(idAt(*c.primary)) : std::nullopt);
    EXPECT_EQ(model->isSelectionMode(), c.selectionMode);
}

// Two cases show the less obvious rules. Click 5, shift 2, shift 7: the anchor stays at 5, so the
// second range replaces 2 to 5 with 5 to 7. Click 6, ctrl 2, ctrl 4, ctrl 4: the last click
// removes the primary 4 and leaves 2 and 6. The first in display order, 2, becomes primary, not
// the file clicked first.
INSTANTIATE_TEST_SUITE_P(
    LibraryViewModel, SelectionRules,
    ::testing::Values(
        SelectionCase{"a click selects the file alone", {click(2), click(5)}, 5, {5}},
        SelectionCase{"ctrl-click adds and makes primary", {click(2), ctrl(5)}, 5, {2, 5}},
        SelectionCase{
            "ctrl-shift-click toggles", {click(2), click(5, Qt::ControlModifier | Qt::ShiftModifier)}, 5, {2, 5}},
        SelectionCase{"shift-click without anchor or primary selects the file", {shift(4)}, 4, {4}},
        SelectionCase{"shift-click selects the range, primary at the click", {click(5), shift(2)}, 2, {2, 3, 4, 5}},
        SelectionCase{"the anchor stays for the next shift-click", {click(5), shift(2), shift(7)}, 7, {5, 6, 7}},
        SelectionCase{"ctrl-click moves the anchor", {click(2), ctrl(4), shift(6)}, 6, {4, 5, 6}},
        SelectionCase{"shift-click from an anchor no longer shown", {select(kHidden), shift(3)}, 3, {3}},
        SelectionCase{"ctrl-click on the primary hands it to the first remaining in display order",
                      {click(6), ctrl(2), ctrl(4), ctrl(4)},
                      2,
                      {2, 6}},
        SelectionCase{"ctrl-click on a selected non-primary keeps the primary", {click(6), ctrl(2), ctrl(6)}, 2, {2}},
        SelectionCase{"ctrl-click on the only selected file leaves nothing", {click(3), ctrl(3)}, {}, {}},
        SelectionCase{
            "a long press enters selection mode with that file alone", {click(2), ctrl(4), longPress(6)}, 6, {6}, true},
        SelectionCase{"in selection mode a click toggles", {longPress(3), click(5)}, 5, {3, 5}, true},
        SelectionCase{
            "in selection mode a click on the primary removes it", {longPress(3), click(5), click(5)}, 3, {3}, true},
        SelectionCase{"in selection mode shift-click extends", {longPress(3), shift(5)}, 5, {3, 4, 5}, true},
        SelectionCase{"removing the last file ends selection mode", {longPress(3), click(3)}, {}, {}, false},
        SelectionCase{"a long press on a second file adds it", {longPress(3), longPress(5)}, 5, {3, 5}, true},
        SelectionCase{"a long press on a selected file changes nothing",
                      {longPress(3), longPress(5), longPress(3)},
                      5,
                      {3, 5},
                      true},
        SelectionCase{"ending selection mode keeps the primary alone", {longPress(3), longPress(5), endMode}, 5, {5}},
        SelectionCase{"a marquee keeps the primary when it is inside", {click(4), marquee({2, 4, 6})}, 4, {2, 4, 6}},
        SelectionCase{"else the first marqueed file in display order", {click(1), marquee({6, 3, 5})}, 3, {3, 5, 6}},
        SelectionCase{
            "a marquee over one file is a click, also in selection mode", {longPress(2), marquee({5})}, 5, {5}},
        SelectionCase{"an empty marquee clears", {click(2), ctrl(3), marquee({})}, {}, {}},
        SelectionCase{"a marquee keeps selection mode", {longPress(2), marquee({3, 4})}, 3, {3, 4}, true},
        SelectionCase{"select all keeps the primary", {click(3), all}, 3, {1, 2, 3, 4, 5, 6, 7}},
        SelectionCase{"select all without a primary takes the first", {all}, 1, {1, 2, 3, 4, 5, 6, 7}},
        SelectionCase{"select all on the home dashboard does nothing", {click(3), all}, 3, {3}, false, Page::home},
        SelectionCase{"nor on the clean-up page", {click(3), all}, 3, {3}, false, Page::cleanup},
        SelectionCase{"nor on the duplicates page", {all}, {}, {}, false, Page::duplicates},
        SelectionCase{"a context action on an unselected file selects it", {click(2), ctrl(3), context(5)}, 5, {5}},
        SelectionCase{
            "a context action on a selected file keeps the selection", {click(2), ctrl(3), context(2)}, 3, {2, 3}}),
    [](const ::testing::TestParamInfo<SelectionCase> &info) { return std::to_string(info.index); });

// The release that ends a click: a click on empty space clears, a click on a file does not.
TEST_F(LibraryViewModelTest, ReleaseClearsOnlyAfterTheLastFileClick)
{
    model->setFiles(files);
    model->setSelectedCategory(FileCategory::all);
    // A fixed time makes it possible to place releases exactly at, before and after the click.
    clock.setUptime(10.0);
    model->click(id(2), Qt::NoModifier);
    model->click(id(3), Qt::ControlModifier);
    EXPECT_EQ(model->lastFileClickAt(), 10.0);

    model->clickEnded(10.0); // the release of that very click
    // A release older than the last file click must not clear either.
    model->clickEnded(9.5);
    EXPECT_EQ(model->selectedFileIDs().size(), 2);

    model->setPointerInDetails(true);
    // 10.5 is later than the click at 10.0 and would clear, but the pointer is over the details
    // pane.
    model->clickEnded(10.5);
    EXPECT_EQ(model->selectedFileIDs().size(), 2) << "over the details pane";
    model->setPointerInDetails(false);

    model->beginSelectionMode(id(4));
    // Again late enough to clear; selection mode is what holds the selection here.
    model->clickEnded(11.0);
    EXPECT_EQ(model->selectedFileIDs().size(), 1) << "in selection mode";
    model->endSelectionMode();

    // Builds a selection of two again. The clock still reads 10.0, since the releases above
    // carried their own times.
    model->click(id(2), Qt::NoModifier);
    model->click(id(3), Qt::ControlModifier);
    // Now the release comes at 10.3, after the last click at 10.0, with nothing to hold the
    // selection back, so it clears.
    clock.advance(300ms);
    model->clickEnded(clock.uptime());
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
    EXPECT_FALSE(model->selectedFileID());

    // A view that handled the click itself records it too.
    model->select(id(1));
    clock.advance(1s);
    // Taken before the click is noted, at the same clock reading. Equal times count as the click's
    // own release; without the note the last click would still be the one at 10.0 and the file
    // would be cleared.
    const double release = clock.uptime();
    model->noteFileClick();
    model->clickEnded(release);
    EXPECT_EQ(model->selectedFileID(), id(1));
}

// A marquee hands its final set over at release; the release it ends must not clear it.
TEST_F(LibraryViewModelTest, MarqueeSelectionSurvivesItsOwnRelease)
{
    model->setFiles(files);
    clock.setUptime(20.0);
    // The release is stamped before the selection is handed over but handled 100 ms later. What
    // counts is its stamp of 20.0, equal to the time the selection recorded, not the time of
    // handling.
    const double release = clock.uptime();
    model->setSelection({id(2), id(3), id(4)});
    clock.advance(100ms);
    model->clickEnded(release);
    EXPECT_EQ(model->selectedFileIDs().size(), 3);

    // The same with the real clock that the views stamp their events with.
    LibraryEnvironment environment;
    // The environment holds pointers to the fixture's fakes, which outlive the local view model.
    environment.fileActions = &fileActions;
    environment.clipboard = &clipboard;
    environment.folderChooser = &chooser;
    environment.sound = &sound;
    TestableLibraryViewModel real(environment);
    real.setFiles(files);
    // Read before the selection is set, so the time recorded there is the same or later and this
    // release cannot clear it.
    const double realRelease = SystemClock().uptime();
    real.setSelection({id(5), id(6)});
    real.clickEnded(realRelease);
    EXPECT_EQ(real.selectedFileIDs(), (QSet<QUuid>{id(5), id(6)}));

    // A later click on empty space still clears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SystemClock().uptime() > real.lastFileClickAt(); }));
    // The release must be strictly later than the recorded click, hence the wait above for the
    // real clock to move on.
    real.clickEnded(SystemClock().uptime());
    EXPECT_TRUE(real.selectedFileIDs().isEmpty());
}

TEST_F(LibraryViewModelTest, SelectionClearsRecognisedTextAndStampsClicks)
{
    model->setFiles(files);
    clock.setUptime(5.0);
    // Each call runs at its own time, so the recorded value tells which of them counted as a
    // click: entering selection mode and a marquee do, a plain select does not.
    model->beginSelectionMode(id(1));
    EXPECT_EQ(model->lastFileClickAt(), 5.0);
    clock.setUptime(6.0);
    model->setSelection({id(1), id(2)});
    EXPECT_EQ(model->lastFileClickAt(), 6.0);
    clock.setUptime(7.0);
    model->select(id(3));
    EXPECT_EQ(model->lastFileClickAt(), 6.0) << "selecting is no click";
    EXPECT_FALSE(model->ocrPreviewText());
}

TEST_F(LibraryViewModelTest, SelectedFilesFollowDisplayOrderAndFallBackToThePrimary)
{
    model->setFiles(files);
    model->select(id(5));
    // Adding file 2 makes it primary, although file 5 was selected first.
    model->toggleSelection(id(2));
    // Stops here on a wrong size, because the next lines index into the list.
    ASSERT_EQ(model->selectedFiles().size(), 2);
    // File 2 comes first by its place in the results; in order of selection it would be file 5.
    EXPECT_EQ(model->selectedFiles()[0]->id(), id(2));
    EXPECT_EQ(model->selectedFiles()[1]->id(), id(5));
    EXPECT_EQ(model->selectedFile()->id(), id(2));

    // Without a store, files the results do not show are not found.
    model->setFiles(files.mid(0, 1));
    // The results now hold file 1 alone, so neither 2 nor 5 can be looked up, and the primary is
    // not found either.
    EXPECT_TRUE(model->selectedFiles().isEmpty());
    EXPECT_FALSE(model->selectedFile());
}

} // namespace

namespace {

struct LoggedLine
{
    QtMsgType type;
    QString category;
    QString text; // up to the first ": "
};
// A message handler is a plain function and cannot capture, so the lines go into a global list.
QList<LoggedLine> g_logged;

// Keeps the part before the first ": ", so the comparison does not depend on the stack written
// after it.
void collectLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logged.append({type, QLatin1String(context.category), message.section(QStringLiteral(": "), 0, 0)});
}

// The selection's trace walks the stack: it is a debug line, written only while the Shelf
// category's debug output is on, and never on a plain click.
TEST_F(LibraryViewModelTest, SelectionChangesAreTracedOnlyAsDebugLines)
{
    model->setFiles(files);
    // Six changes in a fixed order, run once with the debug output off and once with it on, so the
    // two runs differ in that setting alone.
    const auto selectAround = [this] {
        model->select(id(1));
        model->click(id(6), Qt::NoModifier);
        model->select(std::nullopt);
        model->setSelection({id(2), id(3), id(4)});
        model->setSelection({id(5)});
        model->setSelection({});
    };
    // The first run proves something only if the category's debug output is off to begin with.
    ASSERT_FALSE(lcShelf().isDebugEnabled());
    // The list is global and could hold lines from an earlier run.
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectLines);
    selectAround();
    EXPECT_TRUE(g_logged.isEmpty()) << qPrintable(g_logged.value(0).text);

    QLoggingCategory::setFilterRules(QStringLiteral("app.kavvo.Shelf.debug=true"));
    selectAround();
    // The rules and the handler apply to the whole process, so both are put back before the
    // checks, where a failure could log too.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    QStringList lines;
    for (const LoggedLine &line : std::as_const(g_logged)) {
        EXPECT_EQ(line.type, QtDebugMsg) << qPrintable(line.text);
        EXPECT_EQ(line.category, QStringLiteral("app.kavvo.Shelf"));
        lines.append(line.text);
    }
    // Five lines for six changes: the click on file 6 writes none. Marquees over three files and
    // one file name their count, while selecting nothing and the empty marquee log the same text
    // as a plain select.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("selection set by"), QStringLiteral("selection set by"),
                                  QStringLiteral("selection set (3) by"), QStringLiteral("selection set (1) by"),
                                  QStringLiteral("selection set by")}));
}

} // namespace
