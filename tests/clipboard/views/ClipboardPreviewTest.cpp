// The preview pane: its three states, a clip's content and details, the actions of one clip and
// of several, and adding clips to a shelf.

#include "ClipViewFixture.h"
#include "clipboard/views/ClipTagChip.h"
#include "clipboard/views/ClipTagPicker.h"
#include "clipboard/views/ClipTextWell.h"
#include "clipboard/views/ClipTitleField.h"
#include "clipboard/views/ClipboardPreview.h"
#include "support/EventLoopTurns.h"
#include "support/FakeDesktopServices.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Whether narrow and wide letters take the same room.
bool monospaced(const QFont &font)
{
    // Measures the font as it is resolved on this machine, so it does not depend on the family
    // name. Four letters make a difference in width easier to see than one would.
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(QStringLiteral("iiii")) == metrics.horizontalAdvance(QStringLiteral("MMMM"));
}

class ClipboardPreviewTest : public ClipViewFixture
{
protected:
    ClipboardPreviewTest()
    {
        ClipboardViewServices services;
        // Here the list handed over is itself one element, so each hand-over adds exactly one
        // entry, even when it carries no items. Tests rely on that to count hand-overs.
        services.addToShelf = [this](const QList<ShelfItem> &items) { shelved.append(items); };
        // The callbacks capture this fixture, so the pane must not outlive it. The first receives
        // a clip to copy, the second the short text the pane wants flashed.
        preview = std::make_unique<ClipboardPreview>(
            history, images, services, [this](const Clip &clip) { copied.append(clip.id); },
            [this](const QString &notice) { notices.append(notice); });
        preview->setDesktopServices(&desktop);
        preview->resize(280, 560);
    }

    // Puts the clips in the history and selects them.
    void show(const QList<Clip> &clips)
    {
        // The history comes first, so that the selection names clips it already holds; the pane
        // drops clips that are missing from it.
        history.setClips(clips);
        preview->setClips(clips);
    }

    // The preview's child of that name; content it replaced is gone first.
    template <typename T>
    T *child(const QString &name) const
    {
        // Widgets released with deleteLater() stay children until the event loop deletes them, and
        // these tests mostly run without returning to it. Without this flush findChild() could
        // return the previous clip's widget of the same name, and checks that a widget is absent
        // would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return preview->findChild<T *>(name);
    }
    QPushButton *button(const QString &name) const { return child<QPushButton>(name); }
    void press(const QString &name) const
    {
        // A failed ASSERT here leaves just this helper; the calling test goes on. Visibility is
        // asked relative to the pane because the pane itself is usually not shown, which would
        // make isVisible() false. click() does nothing on a disabled button.
        QPushButton *found = button(name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        ASSERT_TRUE(found->isVisibleTo(preview.get())) << name.toStdString();
        found->click();
    }
    QStringList detailLabels() const
    {
        // Keeps the order of the rows, so comparing the result also checks their order.
        QStringList labels;
        for (const auto &[label, value] : preview->detailRows())
            labels.append(label);
        return labels;
    }
    QString detail(const QString &label) const
    {
        // A label without a row gives a null string, which compares equal to the empty strings in
        // the tables of expected values.
        for (const auto &[name, value] : preview->detailRows()) {
            if (name == label)
                return value;
        }
        return {};
    }

    // Declared before the pane and therefore destroyed after it, as are the lists below that its
    // callbacks write to.
    FakeDesktopServices desktop;
    QList<QList<ShelfItem>> shelved;
    QList<QUuid> copied;
    QStringList notices;
    // Null once a test has released the pane into a DarkFrame. From then on show(), child(),
    // press() and the detail helpers must not be used, since they dereference it; such tests keep
    // their own pointer.
    std::unique_ptr<ClipboardPreview> preview;
};

} // namespace

TEST_F(ClipboardPreviewTest, ShowsNothingOneClipOrTheNumberOfClips)
{
    const Clip a = text(QStringLiteral("first"));
    const Clip b = text(QStringLiteral("second"));
    history.setClips({a, b});
    // Filling the history selects nothing by itself.
    EXPECT_EQ(preview->state(), ClipboardPreview::State::empty);
    EXPECT_TRUE(child<QLabel>(QStringLiteral("nothingSelected"))->isVisibleTo(preview.get()));

    preview->setClips({a});
    EXPECT_EQ(preview->state(), ClipboardPreview::State::single);
    EXPECT_EQ(child<ClipTextWell>(QStringLiteral("clipText"))->text(), QStringLiteral("first"));

    preview->setClips({a, b});
    EXPECT_EQ(preview->state(), ClipboardPreview::State::multiple);
    EXPECT_EQ(child<QLabel>(QStringLiteral("clipCount"))->text(), QStringLiteral("2 clips"));
    EXPECT_EQ(preview->actionTitles(), (QStringList{"Pin All", "Add All to Shelf", "Delete All"}));

    // A clip the history no longer holds is no longer shown.
    history.deleteClips({a.id, b.id});
    // No setClips() came before this: the pane follows the history's changes on its own.
    EXPECT_EQ(preview->state(), ClipboardPreview::State::empty);
}

// Each case lists the expected labels in order, then the Used and Length values, left empty where
// the row should be missing.
TEST_F(ClipboardPreviewTest, DetailRowsShowOnlyWhatTheClipHas)
{
    Clip usedOnce = text(QStringLiteral("hello"));
    // A count of 1 reads "Once", 3 reads "3 times", and 0, as in the one-time code below, leaves
    // the row out.
    usedOnce.useCount = 1;
    usedOnce.sourceName = QStringLiteral("Text Editor");
    usedOnce.sourceBundleID = QStringLiteral("org.gnome.TextEditor");
    Clip usedThrice = link(QStringLiteral("https://example.org"));
    usedThrice.useCount = 3;
    // The address has 19 characters, yet the row must read "1,234 characters": the length comes
    // from the clip's stored count, with its thousands grouped.
    usedThrice.characterCount = 1234;
    Clip code = text(QStringLiteral("481516"), {ClipDetection::oneTimeCode(QStringLiteral("481516"))});
    // An expiry time is what brings the Deletes row. The pane has not been given the test clock
    // here, so the row's presence is checked and not its wording.
    code.expiresAt = clock.now().addSecs(120);
    const Clip picture = image(png(Qt::red));
    const Clip twoFiles = files({QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt")});

    const struct
    {
        const char *name;
        Clip clip;
        QStringList labels;
        QString used;
        QString length;
    } cases[] = {
        {"text used once, from an app", usedOnce, {"From", "Copied", "Used", "Length"}, "Once", "5 characters"},
        {"link used three times", usedThrice, {"Copied", "Used", "Length"}, "3 times", "1,234 characters"},
        {"one-time code, never used", code, {"Copied", "Length", "Deletes"}, "", "6 characters"},
        {"image", picture, {"Copied"}, "", ""},
        {"files", twoFiles, {"Copied"}, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        show({c.clip});
        EXPECT_EQ(detailLabels(), c.labels);
        EXPECT_EQ(detail(QStringLiteral("Used")), c.used);
        EXPECT_EQ(detail(QStringLiteral("Length")), c.length);
    }
    // The loop ended on the files, so the clip with a source is selected again.
    show({usedOnce});
    EXPECT_EQ(detail(QStringLiteral("From")), QStringLiteral("Text Editor"));
    // No application is installed under that id here: the name shows without an icon.
    EXPECT_EQ(child<QLabel>(QStringLiteral("sourceIcon")), nullptr);
}

TEST_F(ClipboardPreviewTest, TheTimeLeftToAOneTimeCodeCountsDown)
{
    // With the test clock in place, the time left changes when the test advances it, not with the
    // speed of the machine.
    preview->setClock(&clock);
    Clip code = text(QStringLiteral("481516"), {ClipDetection::oneTimeCode(QStringLiteral("481516"))});
    code.expiresAt = clock.now().addSecs(120);
    show({code});
    EXPECT_EQ(detail(QStringLiteral("Deletes")), QStringLiteral("in 2 minutes"));
    clock.advance(61s);
    // 120 seconds less 61 leaves 59, which is under a minute and so told in seconds. The clip is
    // not selected again in between, so the row has to follow the clock.
    EXPECT_EQ(detail(QStringLiteral("Deletes")), QStringLiteral("in 59 seconds"));
}

// smartAction() is called on the clip alone, without a selection or the history, so the table can
// hold clips the pane has not seen.
TEST_F(ClipboardPreviewTest, TheSmartActionFollowsItsRulesInOrder)
{
    using Kind = ClipboardPreview::SmartAction::Kind;
    Clip invalidLink = link(QStringLiteral("not a url"));
    const struct
    {
        const char *name;
        Clip clip;
        // Empty when the clip should offer no action; title and url are then not compared.
        std::optional<Kind> kind;
        QString title;
        QString url;
    } cases[] = {
        {"link", link(QStringLiteral("https://example.org/a?b=c")), Kind::openLink, "Open Link",
         "https://example.org/a?b=c"},
        {"link without a URL or address", invalidLink, std::nullopt, "", ""},
        {"text with an address",
         text(QStringLiteral("write to a@x.org or b@x.org"),
              {ClipDetection::email(QStringLiteral("a@x.org")), ClipDetection::email(QStringLiteral("b@x.org"))}),
         Kind::newEmail, "New Email", "mailto:a@x.org"},
        // Only the first address is tried.
        {"first address makes no URL",
         text(QStringLiteral("x"), {ClipDetection::email(QStringLiteral("a b@%x")), ClipDetection::email(QStringLiteral("b@x.org"))}),
         Kind::plainText, "Plain Text", ""},
        {"plain text", text(QStringLiteral("hello")), Kind::plainText, "Plain Text", ""},
        {"files", files({QStringLiteral("/tmp/a")}), Kind::showInFolder, "Show in Folder", ""},
        {"image", image({}), std::nullopt, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ClipboardPreview::SmartAction> action = ClipboardPreview::smartAction(c.clip);
        // Once both sides agree on whether there is an action, the loop skips the empty ones, so
        // neither optional is dereferenced without a value.
        ASSERT_EQ(action.has_value(), c.kind.has_value());
        if (!action)
            continue;
        EXPECT_EQ(action->kind, *c.kind);
        EXPECT_EQ(action->title, c.title);
        // An action without a URL has an empty QUrl, whose string is empty too.
        EXPECT_EQ(action->url.toString(), c.url);
    }
}

TEST_F(ClipboardPreviewTest, TheActionsOfOneClip)
{
    const Clip plain = text(QStringLiteral("hello"));
    // Kept in a variable because the expected reveal call further down is built from the same
    // path.
    const QString fileA = userFile(QStringLiteral("a.txt"));
    const Clip file = files({fileA});
    const Clip site = link(QStringLiteral("https://example.org"));
    Clip pinned = image(png(Qt::blue));
    // Pinned from the start, so the first title to expect is "Unpin" and the first press takes the
    // pin away.
    pinned.isPinned = true;
    history.setClips({plain, file, site, pinned});

    preview->setClips({pinned});
    // No smart action for an image: the grid closes up.
    EXPECT_EQ(preview->actionTitles(), (QStringList{"Unpin", "Add to Shelf", "Delete"}));
    press(QStringLiteral("pinButton"));
    EXPECT_FALSE(stored(pinned.id).isPinned);
    // takeLast() removes the notice it checks, so the later isEmpty() checks show that no other
    // action in between has flashed anything. It needs a non-empty list.
    EXPECT_EQ(notices.takeLast(), QStringLiteral("Unpinned"));
    // The test's own copy of the clip still says pinned; the new title shows that the pane took
    // the changed clip from the history.
    EXPECT_EQ(preview->actionTitles(), (QStringList{"Pin", "Add to Shelf", "Delete"}));

    preview->setClips({plain});
    EXPECT_EQ(preview->actionTitles(), (QStringList{"Pin", "Plain Text", "Add to Shelf", "Delete"}));
    press(QStringLiteral("copyButton"));
    // Copying is handed to the callback given at construction, which is called once with this
    // clip.
    EXPECT_EQ(copied, (QList<QUuid>{plain.id}));
    press(QStringLiteral("smartActionButton"));
    // Unlike the copy button, the plain text action writes to the clipboard itself.
    EXPECT_EQ(board.mimeData()->text(), QStringLiteral("hello"));
    EXPECT_EQ(notices.takeLast(), QStringLiteral("Copied as plain text"));
    press(QStringLiteral("pinButton"));
    EXPECT_EQ(notices.takeLast(), QStringLiteral("Pinned"));

    preview->setClips({site});
    press(QStringLiteral("smartActionButton"));
    preview->setClips({file});
    press(QStringLiteral("smartActionButton"));
    // The fake records calls in order: the link was opened first, then the file shown in its
    // folder.
    EXPECT_EQ(desktop.calls, (QStringList{"opened link https://example.org", "revealed [" + fileA + "]"}));
    // Opening a link, showing a file and the copy button's press earlier have all left no notice.
    EXPECT_TRUE(notices.isEmpty());

    // Delete flashes nothing.
    press(QStringLiteral("deleteButton"));
    EXPECT_TRUE(notices.isEmpty());
    // The selected clip was the file, so the other three of the four remain and the pane, with
    // nothing left to show, goes back to its empty state.
    EXPECT_EQ(history.clips().size(), 3);
    EXPECT_EQ(preview->state(), ClipboardPreview::State::empty);
}

// The clips are shown one after another in the same pane, so this also checks that content of one
// kind goes away when the next arrives.
TEST_F(ClipboardPreviewTest, TheContentFollowsTheKind)
{
    // Detections come with the clip: the swatch depends on a detected colour, and the font further
    // down on detected code.
    const Clip orange = text(QStringLiteral("#FF9500"), {ClipDetection::color(QStringLiteral("#FF9500"))});
    // Only the first colour is tried.
    const Clip badColour = text(QStringLiteral("#12"), {ClipDetection::color(QStringLiteral("#12")),
                                                       ClipDetection::color(QStringLiteral("#FF9500"))});
    const Clip code = text(QStringLiteral("int main() { return 0; }"), {ClipDetection::code()});
    const Clip plain = text(QStringLiteral("Dear Sam,"));

    show({orange});
    EXPECT_NE(child<QWidget>(QStringLiteral("colorSwatch")), nullptr);
    show({badColour});
    // The second colour is a valid one, so a swatch here would mean the pane had looked past the
    // first. The check also needs child() to have removed the orange clip's swatch.
    EXPECT_EQ(child<QWidget>(QStringLiteral("colorSwatch")), nullptr);
    show({code});
    EXPECT_TRUE(monospaced(child<ClipTextWell>(QStringLiteral("clipText"))->font()));
    show({plain});
    // The same widget name with another font: the choice is made for each clip and does not linger
    // from the code before it.
    EXPECT_FALSE(monospaced(child<ClipTextWell>(QStringLiteral("clipText"))->font()));

    const Clip twoFiles = files({userFile(QStringLiteral("Report.pdf")), QStringLiteral("/gone/Notes.txt")});
    show({twoFiles});
    // The second path was not made through userFile(), and it still gets its row. No earlier clip
    // in this test had files, so no old rows can be counted.
    EXPECT_EQ(preview->findChildren<QWidget *>(QStringLiteral("fileRow")).size(), 2);
}

TEST_F(ClipboardPreviewTest, TheTextWellIsAsHighAsItsTextWrappedAtItsWidth)
{
    // Heights are settled by a real layout, so the pane goes into a window and the test waits
    // until that is exposed.
    ClipboardPreview *pane = preview.release();
    DarkFrame frame(pane, 280, 560);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // One text is an address without spaces, the other a sentence that has to wrap into several
    // lines.
    for (const QString &body : {QStringLiteral("https://example.org/articles/2026/clipboard"),
                                QStringLiteral("A longer note that needs several lines in a pane this narrow, "
                                               "so that its well grows with the lines it wraps into.")}) {
        SCOPED_TRACE(body.toStdString());
        const Clip clip = text(body);
        history.setClips({clip});
        pane->setClips({clip});
        // The previous well is deleted first so that findChild() finds the new one; then the
        // pending layout work runs, as the height would otherwise be the one from before the
        // layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        auto *well = pane->findChild<ClipTextWell *>(QStringLiteral("clipText"));
        ASSERT_NE(well, nullptr);
        // Compares the height the layout gave with the one the well asks for at its final width,
        // so neither cut lines nor spare room pass.
        EXPECT_EQ(well->height(), well->heightForWidth(well->width()));
    }
}

TEST_F(ClipboardPreviewTest, AnImageArrivesFromTheCacheAndAMissingOneStillShowsItsText)
{
    const Clip picture = image(png(Qt::darkGreen, QSize(600, 300)));
    show({picture});
    QWidget *view = child<QWidget>(QStringLiteral("clipPicture"));
    // The view exists as soon as the clip is selected but has no height until the picture arrives,
    // which is what the wait below looks for.
    ASSERT_NE(view, nullptr);
    // Decoded off the GUI thread; fitted to the pane's width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() > 0; }));
    EXPECT_LE(view->height(), 200);

    // An image clip without bytes, so there is no picture to load, though it does carry recognised
    // text.
    const Clip gone = image({}, QStringLiteral("TOTAL 12.50"));
    show({gone});
    view = child<QWidget>(QStringLiteral("clipPicture"));
    // Whatever decode was asked for has ended and come back.
    ASSERT_TRUE(executors.io().waitForDone(5000));
    // Waiting for the worker is not enough, since its answer is still queued for the GUI thread.
    // Without this turn a height of 0 could just mean that the answer had not been delivered.
    EXPECT_TRUE(runDueTurns());
    EXPECT_EQ(view->height(), 0);
    EXPECT_EQ(child<QLabel>(QStringLiteral("textInImage"))->text(), QStringLiteral("Text in image"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("recognisedText"))->text(), QStringLiteral("TOTAL 12.50"));
}

TEST_F(ClipboardPreviewTest, TheActionsOfSeveralClips)
{
    const Clip a = image(png(Qt::red));
    const Clip b = image(png(Qt::green));
    const Clip c = text(QStringLiteral("third"));
    history.setClips({a, b, c});

    preview->setClips({a, b});
    // Merging needs text, and two images have none; adding the text clip enables the button.
    EXPECT_FALSE(button(QStringLiteral("mergeButton"))->isEnabled());
    preview->setClips({a, b, c});
    EXPECT_TRUE(button(QStringLiteral("mergeButton"))->isEnabled());

    press(QStringLiteral("mergeButton"));
    // The images add nothing to the merged text, not even empty lines.
    EXPECT_EQ(board.mimeData()->text(), QStringLiteral("third"));
    EXPECT_EQ(notices.takeLast(), QStringLiteral("Merged and copied"));
    // Merging does not count as a use of the clips that went into it.
    EXPECT_EQ(stored(c.id).useCount, 0);

    press(QStringLiteral("pinAllButton"));
    EXPECT_EQ(notices.takeLast(), QStringLiteral("Pinned 3"));
    // Pressing again with everything pinned must not unpin, unlike the pin button of a single
    // clip. The wording of the second notice is not checked, so the list is cleared for the check
    // at the end.
    press(QStringLiteral("pinAllButton"));
    notices.clear();
    EXPECT_TRUE(stored(a.id).isPinned && stored(b.id).isPinned && stored(c.id).isPinned);

    press(QStringLiteral("deleteAllButton"));
    EXPECT_TRUE(history.clips().isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ClipboardPreviewTest, ATagChipOverSeveralClipsGivesTheTagToAllThenTakesItFromAll)
{
    const ClipTag tag = history.createTag(QStringLiteral("Work"), ShelfColor::purple);
    Clip a = text(QStringLiteral("a"));
    // Only one of the two clips starts with the tag. A chip counts as applied when every selected
    // clip has its tag, so it starts out as not applied.
    a.tagIDs = {tag.id};
    const Clip b = text(QStringLiteral("b"));
    show({a, b});

    // Looks the chip up anew each time instead of keeping a pointer, so the test does not depend
    // on the same widget surviving a click that changes the tags.
    const auto chip = [this] {
        const QList<ClipTagChip *> chips = preview->tagPicker()->chips();
        return chips.isEmpty() ? nullptr : chips.first();
    };
    ASSERT_NE(chip(), nullptr);
    EXPECT_FALSE(chip()->isApplied());
    // From the mixed state the first click adds the missing tag to b and leaves it on a; the
    // second, with both tagged, removes it from both.
    chip()->click();
    EXPECT_TRUE(stored(a.id).tagIDs.contains(tag.id) && stored(b.id).tagIDs.contains(tag.id));
    EXPECT_TRUE(chip()->isApplied());
    chip()->click();
    EXPECT_FALSE(stored(a.id).tagIDs.contains(tag.id) || stored(b.id).tagIDs.contains(tag.id));
    EXPECT_FALSE(chip()->isApplied());
    EXPECT_TRUE(notices.isEmpty());

    // With no tags the picker shows nothing, not even its header.
    history.deleteTag(tag.id);
    EXPECT_FALSE(preview->tagPicker()->showsTags());
}

TEST_F(ClipboardPreviewTest, ALongTagNameKeepsThePaneItsWidthAndCutsOnlyItsOwnChip)
{
    const QString longName = QStringLiteral("Quarterly figures for the regional offices, drafts and final versions, "
                                            "kept for the annual tax audit");
    // Guards the premise: a name shortened by a later edit might fit its chip and leave nothing to
    // test.
    ASSERT_EQ(longName.size(), 100);
    const ClipTag work = history.createTag(QStringLiteral("Work"), ShelfColor::blue);
    const ClipTag audit = history.createTag(longName, ShelfColor::orange);
    Clip note = text(QStringLiteral("The figures are in the shared folder."));
    note.title = QStringLiteral("Where the figures are");
    // The note has just the long tag, yet both chips are expected below, since the picker offers
    // every tag and not only those applied.
    note.tagIDs = {audit.id};
    const Clip other = text(QStringLiteral("another clip"));

    ClipboardPreview *pane = preview.release();
    DarkFrame frame(pane, 280, 560);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // One clip in detail, then several: everything stays within the pane's 12-point margins.
    for (const QList<Clip> &clips : {QList<Clip>{note}, QList<Clip>{note, other}}) {
        SCOPED_TRACE(clips.size());
        // The history holds both clips in both rounds; only the selection differs.
        history.setClips({note, other});
        pane->setClips(clips);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(pane->width(), 280);
        QList<QWidget *> parts{pane->tagPicker()};
        // The title field is checked for a single clip only, as it belongs to that state.
        if (clips.size() == 1)
            parts.append(pane->titleField());
        for (ClipTagChip *chip : pane->tagPicker()->chips())
            parts.append(chip);
        for (const QWidget *part : parts) {
            // mapTo() needs the pane to be an ancestor of the part and gives its place in pane
            // coordinates. With a width of 280 and a margin of 12, the right edge may be at most
            // 268.
            const QRect shown(part->mapTo(pane, QPoint(0, 0)), part->size());
            EXPECT_LE(shown.right(), pane->width() - 12) << part->objectName().toStdString();
        }
        const QList<ClipTagChip *> chips = pane->tagPicker()->chips();
        // Chips follow the order in which the tags were created, so the short name is at 0 and the
        // long one at 1.
        ASSERT_EQ(chips.size(), 2);
        // The short name stays whole; the long one is cut short and read whole in its tooltip.
        EXPECT_EQ(chips.at(0)->shownName(), QStringLiteral("Work"));
        EXPECT_TRUE(chips.at(1)->shownName().endsWith(QStringLiteral("…")));
        EXPECT_EQ(chips.at(1)->toolTip(), longName);
        if (clips.size() == 1)
            saveArtifact(frame, QStringLiteral("clipboard-preview-long-tag"));
        else
            saveArtifact(frame, QStringLiteral("clipboard-preview-long-tag-several"));
    }
}

TEST_F(ClipboardPreviewTest, AddToShelfHandsOnTheItemsInOrderWithACopyOfThePicture)
{
    const QByteArray bytes = png(Qt::magenta);
    const Clip site = link(QStringLiteral("https://example.org"));
    const Clip picture = image(bytes);
    const QString first = userFile(QStringLiteral("one.txt"));
    const QString second = userFile(QStringLiteral("two.txt"));
    const Clip both = files({first, second});
    const Clip words = text(QStringLiteral("words"));
    // The last clip is in the history but is not selected below, so its text must not turn up
    // among the items.
    history.setClips({site, picture, both, words});

    preview->setClips({site, picture, both});
    press(QStringLiteral("addAllToShelfButton"));
    // The picture is copied off the GUI thread first.
    (void)QTest::qWaitFor([&] { return shelved.size() == 1; });
    // The wait's own result is dropped because this check says more on failure: it prints how many
    // hand-overs came.
    ASSERT_EQ(shelved.size(), 1);
    // Refers into the list, which the next hand-over may reallocate. It is therefore used only
    // before the next press, and the copy's path is taken out as a value for later.
    const QList<ShelfItem> &items = shelved.first();
    // One item for the link, one for the picture and one for each of the two files.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0).content, ShelfItem::Content::link(QUrl(QStringLiteral("https://example.org"))));
    // The picture is a copy among the shelves' dropped images, not the history's own file.
    const QString copy = items.at(1).filePath();
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("Image.png"));
    EXPECT_FALSE(copy.startsWith(imagesFolder()));
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Byte for byte the same, so the picture is copied and not encoded again.
    EXPECT_EQ(saved.readAll(), bytes);
    EXPECT_EQ(items.at(2).filePath(), first);
    EXPECT_EQ(items.at(3).filePath(), second);
    EXPECT_EQ(notices.takeLast(), QStringLiteral("Added to Shelf"));

    // The next copy takes the next free name; the picture survives its clip.
    preview->setClips({picture});
    press(QStringLiteral("addToShelfButton"));
    (void)QTest::qWaitFor([&] { return shelved.size() == 2; });
    ASSERT_EQ(shelved.size(), 2);
    EXPECT_EQ(QFileInfo(shelved.last().first().filePath()).fileName(), QStringLiteral("Image 2.png"));
    history.deleteClips({picture.id});
    // The copy has a life of its own: deleting the clip it came from leaves the file in place.
    EXPECT_TRUE(QFileInfo::exists(copy));

    // No items still reaches the shelf and flashes.
    const Clip notALink = link(QStringLiteral("not a url"));
    show({notALink});
    press(QStringLiteral("addToShelfButton"));
    (void)QTest::qWaitFor([&] { return shelved.size() == 3; });
    ASSERT_EQ(shelved.size(), 3);
    EXPECT_TRUE(shelved.last().isEmpty());
    EXPECT_EQ(notices.takeLast(), QStringLiteral("Added to Shelf"));
}

// Saves a picture of each state for people to look at. Little is asserted: that the image arrives,
// and that the last selection leaves the pane empty.
TEST_F(ClipboardPreviewTest, Screenshots)
{
    // Keeps the remaining time of the one-time code the same from run to run.
    preview->setClock(&clock);
    const ClipTag work = history.createTag(QStringLiteral("Work"), ShelfColor::blue);
    history.createTag(QStringLiteral("Receipts"), ShelfColor::green);
    history.createTag(QStringLiteral("Later"), ShelfColor::orange);
    Clip plain = text(QStringLiteral("Dear Sam,\n\nthe figures for March are in the shared folder. Could you look "
                                     "them over before Friday?\n\nThanks, Alex"));
    plain.title = QStringLiteral("Note to Sam");
    plain.sourceName = QStringLiteral("Text Editor");
    plain.useCount = 3;
    plain.tagIDs = {work.id};
    Clip site = link(QStringLiteral("https://example.org/articles/2026/clipboard"));
    site.useCount = 1;
    const Clip orange = text(QStringLiteral("#FF9500"), {ClipDetection::color(QStringLiteral("#FF9500"))});
    const Clip code = text(QStringLiteral("for (int i = 0; i < n; ++i)\n    total += values[i];"), {ClipDetection::code()});
    Clip otp = text(QStringLiteral("481516"), {ClipDetection::oneTimeCode(QStringLiteral("481516"))});
    otp.expiresAt = clock.now().addSecs(100);
    const Clip picture = image(png(QColor(40, 120, 200), QSize(640, 400)), QStringLiteral("TOTAL 12.50\nThank you"));
    const Clip twoFiles = files({userFile(QStringLiteral("Quarterly report with a long name, final.pdf")),
                                 userFile(QStringLiteral("notes.txt"))});
    history.setClips({plain, site, orange, code, otp, picture, twoFiles});

    const struct
    {
        const char *name;
        QList<Clip> clips;
    } shots[] = {
        {"clipboard-preview-text", {plain}},   {"clipboard-preview-link", {site}},
        {"clipboard-preview-color", {orange}}, {"clipboard-preview-code", {code}},
        {"clipboard-preview-otp", {otp}},      {"clipboard-preview-image", {picture}},
        {"clipboard-preview-files", {twoFiles}}, {"clipboard-preview-several", {plain, site, picture}},
        {"clipboard-preview-empty", {}},
    };
    ClipboardPreview *pane = preview.release();
    DarkFrame frame(pane, 280, 560);
    frame.show();
    for (const auto &shot : shots) {
        pane->setClips(shot.clips);
        // The picture is decoded on another thread, so a shot taken at once would show a gap. The
        // selection of several clips is not waited for, as this looks for a single image.
        if (shot.clips.size() == 1 && shot.clips.first().kind == ClipKind::image) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QWidget *view = pane->findChild<QWidget *>(QStringLiteral("clipPicture"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return view && view->height() > 0; }));
        }
        QApplication::processEvents();
        saveArtifact(frame, QString::fromUtf8(shot.name));
    }
    // Holds because the last row of the table selects nothing; a row added after it would change
    // the state checked here.
    EXPECT_EQ(pane->state(), ClipboardPreview::State::empty);
}

namespace {

// A server's log of at least `characters` characters, one request a line.
QString logText(qsizetype characters)
{
    QString log;
    // The loop stops at the first line that reaches the length, so it overshoots by less than one
    // line. Lines run from 62 characters to 67 at two million, so 100 spare ones avoid a
    // reallocation.
    log.reserve(characters + 100);
    for (int line = 0; log.size() < characters; ++line)
        log += QStringLiteral("2026-12-15 23:00:%1 INFO [worker-%2] request %3 handled in %4 ms\n")
                   .arg(line % 60, 2, 10, QLatin1Char('0'))
                   .arg(line % 8)
                   .arg(line)
                   .arg(line % 97);
    return log;
}

// The lines the well's text is laid out in, and the widest of them.
struct LaidOut
{
    // Counts lines after wrapping, so one long paragraph may add many.
    int lines = 0;
    qreal widest = 0;
};
LaidOut laidOut(const ClipTextWell &well)
{
    LaidOut result;
    // Walks the paragraphs and, within each, the lines its layout has made. A paragraph not laid
    // out yet adds none.
    for (QTextBlock block = well.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            ++result.lines;
            // The natural width is the room the text itself takes, not the width the line was
            // given, so text that sticks out shows up here.
            result.widest = std::max(result.widest, layout->lineAt(i).naturalTextWidth());
        }
    }
    return result;
}

} // namespace

TEST_F(ClipboardPreviewTest, AHugeTextIsLaidOutAPartAtATimeAsTheReaderScrollsUpToTheLimit)
{
    // Two million characters; what the pane does for it must not grow with them.
    const Clip log = text(logText(2'000'000));
    // Something to switch to, so that the log can be left and selected again.
    const Clip note = text(QStringLiteral("A short note"));
    ClipboardPreview *pane = preview.release();
    DarkFrame frame(pane, 280, 560);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    history.setClips({log, note});
    // Focuses the clip and lets the pane settle.
    const auto focus = [&](const Clip &clip) {
        // The old well is deleted before the new one is looked up. A later call may replace the
        // well in turn, so a pointer returned from here should not be used after the next one.
        // EXPECT is used because ASSERT cannot return from a function that has a value to give.
        pane->setClips({clip});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(runDueTurns());
        return pane->findChild<ClipTextWell *>(QStringLiteral("clipText"));
    };

    auto *scroll = pane->findChild<QScrollArea *>(QStringLiteral("previewScroll"));
    ASSERT_NE(scroll, nullptr);
    // Each focus on the log lays out one part, measured to the pane: what fills it twice over.
    EXPECT_EQ(focus(note)->text(), QStringLiteral("A short note"));
    // The second round shows that coming back to the log starts again from one part.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ClipTextWell *well = focus(log);
        ASSERT_NE(well, nullptr);
        EXPECT_GT(well->shownLength(), 0);
        EXPECT_LE(well->shownLength(), well->partCharacters());
        EXPECT_LE(well->partCharacters(), ClipTextWell::largestPart);
        // The document holds only that part (and its closing paragraph mark).
        EXPECT_EQ(well->document()->characterCount(), well->shownLength() + 1);
        // What shows is the beginning of the clip, unchanged.
        EXPECT_TRUE(log.text->startsWith(well->text()));
        // It ends at a line's end and fills the pane's height at least.
        EXPECT_EQ(well->text().back(), QLatin1Char('\n'));
        // With less than a pane full there would be nothing to scroll, and scrolling is what
        // brings the next part.
        EXPECT_GE(laidOut(*well).lines * well->fontMetrics().lineSpacing(), scroll->viewport()->height());
        EXPECT_EQ(focus(note)->text(), QStringLiteral("A short note"));
    }

    // Scrolling to the end of what shows adds one part at a time, until the limit and an
    // ellipsis.
    ClipTextWell *well = focus(log);
    QScrollBar *bar = scroll->verticalScrollBar();
    // Starts at 1 because selecting the log has already laid out the first part.
    int parts = 1;
    // The bound of 100 ends the loop should the well never report that it is done.
    while (!well->showsAll() && parts < 100) {
        const qsizetype before = well->shownLength();
        // The maximum is read anew each time, since every added part makes the content higher.
        bar->setValue(bar->maximum());
        ASSERT_TRUE(runDueTurns());
        // Fatal, because without progress the remaining rounds would only repeat the failure.
        ASSERT_GT(well->shownLength(), before);
        EXPECT_LE(well->shownLength() - before, well->partCharacters());
        ++parts;
    }
    ASSERT_TRUE(well->showsAll());
    EXPECT_GT(parts, 2);
    // The length counts the clip's own characters; the text compared next is one longer for the
    // ellipsis.
    EXPECT_EQ(well->shownLength(), ClipTextWell::shownLimit);
    EXPECT_EQ(well->text(), log.text->left(ClipTextWell::shownLimit) + QStringLiteral("…"));
    EXPECT_EQ(well->height(), well->heightForWidth(well->width()));
    // Once it all shows, scrolling lays out nothing more.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(runDueTurns());
    EXPECT_EQ(well->shownLength(), ClipTextWell::shownLimit);
}

TEST_F(ClipboardPreviewTest, OddTextsShowAsTheyAreWrappedInTheWellAndCopyAsShown)
{
    const QString noBreak = QStringLiteral("10") + QChar::Nbsp + QStringLiteral("km");
    // Longer than the limit, and with no space at which it could be wrapped between words.
    const QString oneLine = QString(200'000, QLatin1Char('x'));
    const struct
    {
        const char *name;
        QString value;
        // Left null when the text should show exactly as it is, so that the table spells out just
        // the exceptions.
        QString shown;
    } cases[] = {
        {"ampersands", QStringLiteral("Fish & Chips && R&D &amp; <b>bold</b>"), {}},
        {"emoji", QStringLiteral("Done 👍🏽 ✅ 👨‍👩‍👧"), {}},
        {"right to left", QStringLiteral("שלום עולם مرحبا بالعالم"), {}},
        {"no-break space", noBreak, {}},
        {"lines ending in returns", QStringLiteral("one\r\ntwo"), QStringLiteral("one\ntwo")},
        // One line of 200,000 characters without a space: cut at the limit, broken into lines.
        {"one long line", oneLine, oneLine.left(ClipTextWell::shownLimit) + QStringLiteral("…")},
    };
    ClipboardPreview *pane = preview.release();
    DarkFrame frame(pane, 280, 560);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Clip clip = text(c.value);
        history.setClips({clip});
        pane->setClips({clip});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(runDueTurns());
        auto *well = pane->findChild<ClipTextWell *>(QStringLiteral("clipText"));
        ASSERT_NE(well, nullptr);
        // The pane keeps its width and the text breaks into lines within the well.
        EXPECT_EQ(pane->width(), 280);
        const LaidOut lines = laidOut(*well);
        // The padding applies on both sides, so the text has the well's width less twice that. At
        // this point only the first part of a long text has been laid out.
        EXPECT_LE(lines.widest, well->width() - 2 * ClipTextWell::padding);
        // Everything shows, scrolled to, until the limit.
        auto *bar = pane->findChild<QScrollArea *>(QStringLiteral("previewScroll"))->verticalScrollBar();
        // A short text shows in full at once and skips the loop; the long line goes through it
        // part by part.
        for (int i = 0; i < 100 && !well->showsAll(); ++i) {
            const qsizetype before = well->shownLength();
            bar->setValue(bar->maximum());
            ASSERT_TRUE(runDueTurns());
            ASSERT_GT(well->shownLength(), before);
        }
        const QString shown = c.shown.isNull() ? c.value : c.shown;
        // text() is compared only for texts shown unchanged; the altered ones are checked through
        // the document below.
        if (c.shown.isNull()) {
            EXPECT_EQ(well->text(), c.value);
        }
        // The raw text keeps no-break spaces, which toPlainText() would turn into ordinary ones.
        // It marks paragraph ends with a separator character, changed here to a newline for the
        // comparison.
        EXPECT_EQ(well->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), shown);
        if (c.value == oneLine) {
            // One paragraph alone makes up all these lines, so they come from wrapping within it.
            EXPECT_GT(laidOut(*well).lines, 100);
        }

        // What is selected is copied as it shows.
        well->selectAll();
        well->copy();
        // The well copies through the application's clipboard, not the fixture's board. For the
        // long line the copied text stops at the limit and includes the ellipsis.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);
        if (QStringLiteral("ampersands") == QLatin1String(c.name))
            saveArtifact(frame, QStringLiteral("clipboard-preview-ampersands"));
    }
}
