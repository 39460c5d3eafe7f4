/*
 * Checks the filters of the clipboard list: the title each one shows, when two count as the same,
 * and the query each turns into. A filter is a small value made of a case and, for some cases, a
 * payload such as a kind, an application id or a tag id. Titles are asked of a filter together
 * with a history, because application and tag names are looked up there. Equality, hashing and the
 * query need the filter alone.
 */
#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipFilter.h"
#include "platform/core/Executors.h"
#include "support/FakeSystemClipboard.h"

#include <gtest/gtest.h>

TEST(ClipFilterTest, Titles)
{
    FakeSystemClipboard board;
    Executors executors;
    ClipboardHistory history(std::nullopt, board, executors);
    // The source filter's title "Editor" comes from this clip: the filter is given only the id,
    // and the name is found through the history.
    history.record({ClipCandidate::fromText("from the editor")}, QString("org.example.Editor"), QString("Editor"));
    const ClipTag work = history.createTag("Work", ShelfColor::blue);

    const struct
    {
        ClipFilter filter;
        QString title;
    } cases[] = {
        {ClipFilter::all(), "All"},
        {ClipFilter::pinned(), "Pinned"},
        {ClipFilter::kind(ClipKind::text), "Text"},
        {ClipFilter::kind(ClipKind::link), "Links"},
        {ClipFilter::kind(ClipKind::image), "Images"},
        {ClipFilter::kind(ClipKind::file), "Files"},
        {ClipFilter::detection(ClipDetectionKind::email), "Emails"},
        {ClipFilter::detection(ClipDetectionKind::phone), "Phone Numbers"},
        {ClipFilter::detection(ClipDetectionKind::color), "Colors"},
        {ClipFilter::detection(ClipDetectionKind::oneTimeCode), "Codes"},
        {ClipFilter::detection(ClipDetectionKind::code), "Code"},
        {ClipFilter::source("org.example.Editor"), "Editor"},
        // An application that no longer has clips, and a deleted tag, fall back to their kind.
        {ClipFilter::source("org.example.Gone"), "App"},
        {ClipFilter::tag(work.id), "Work"},
        {ClipFilter::tag(QUuid::createUuid()), "Tag"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.filter.title(history), c.title);

    // The same id gave "Work" in the table above and gives "Tag" now, so a title follows the
    // history at each call and a filter keeps no name of its own.
    history.deleteTag(work.id);
    EXPECT_EQ(ClipFilter::tag(work.id).title(history), "Tag");
}

TEST(ClipFilterTest, EqualityAndHashFollowCaseAndPayload)
{
    const QUuid tag = QUuid::createUuid();
    // Pairs differ either in their case or only in their payload. Application ids are compared
    // with regard to letter case, so "a" and "A" are two filters.
    const struct
    {
        ClipFilter a;
        ClipFilter b;
        bool equal;
    } cases[] = {
        {ClipFilter::all(), ClipFilter::all(), true},
        {ClipFilter::all(), ClipFilter::pinned(), false},
        {ClipFilter::source("a"), ClipFilter::source("a"), true},
        {ClipFilter::source("a"), ClipFilter::source("A"), false},
        {ClipFilter::kind(ClipKind::text), ClipFilter::kind(ClipKind::text), true},
        {ClipFilter::kind(ClipKind::text), ClipFilter::detection(ClipDetectionKind::code), false},
        {ClipFilter::tag(tag), ClipFilter::tag(tag), true},
        {ClipFilter::tag(tag), ClipFilter::tag(QUuid::createUuid()), false},
        {ClipFilter::all(), ClipFilter::source(""), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        // Equal filters must hash alike or a QSet would keep both. Unequal ones may share a hash,
        // so nothing is asked of them.
        if (c.equal) {
            EXPECT_EQ(qHash(c.a), qHash(c.b));
        }
    }
    // Three filters go in and `all()` is there twice, so two remain.
    QSet<ClipFilter> set{ClipFilter::all(), ClipFilter::pinned(), ClipFilter::all()};
    EXPECT_EQ(set.size(), 2);
}

TEST(ClipFilterTest, EachFilterSetsOneFieldOfTheQuery)
{
    const QUuid tag = QUuid::createUuid();
    // Each expected query starts from the defaults and has one field set. Whole queries are
    // compared, so a filter that touched a second field would fail here too.
    ClipQuery all;
    all.text = " a b ";
    EXPECT_EQ(ClipFilter::all().query(" a b "), all); // the text as typed, nothing else

    ClipQuery pinned;
    pinned.pinnedOnly = true;
    EXPECT_EQ(ClipFilter::pinned().query(""), pinned);

    ClipQuery kind;
    kind.kind = ClipKind::image;
    EXPECT_EQ(ClipFilter::kind(ClipKind::image).query(""), kind);
    ClipQuery detection;
    detection.detection = ClipDetectionKind::phone;
    EXPECT_EQ(ClipFilter::detection(ClipDetectionKind::phone).query(""), detection);
    ClipQuery source;
    source.sourceBundleID = "org.example.App";
    EXPECT_EQ(ClipFilter::source("org.example.App").query(""), source);
    ClipQuery tagged;
    tagged.tagID = tag;
    EXPECT_EQ(ClipFilter::tag(tag).query(""), tagged);
}
