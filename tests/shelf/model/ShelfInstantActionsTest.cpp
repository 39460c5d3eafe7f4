/*
 * Runs the instant actions and checks what each one adds to the shelf, exports, copies and
 * announces. An action passes its items to the add callback, which appends them to the same list
 * the session exports, so an export finds them there; its outcome is then read from the session
 * and the notice. NamingServices returns paths without writing files and records the preset of
 * each prepared file.
 */
#include <gtest/gtest.h>

#include "shelf/model/ShelfExportSession.h"
#include "shelf/model/ShelfInstantActions.h"
#include "shelf/model/ShelfItemList.h"
#include "shelf/model/ShelfNotice.h"
#include "shelf/model/ShelfServices.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

// Services whose export writes nothing but names and whose extraction gives a fixed text.
class NamingServices : public ShelfServices
{
public:
    QCoro::Task<std::optional<ExportEstimate>> estimate(QString, ExportPreset,
                                                        std::shared_ptr<std::atomic_bool>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<QString> prepare(QString path, ExportPreset preset, QString) override
    {
        // One entry for each file prepared, so the list also tells how often an export came this
        // far.
        prepared.append(preset);
        co_return path;
    }
    QCoro::Task<QString> zip(QStringList, QString, QString folder) override
    {
        // No archive is created; the session only needs a path.
        co_return folder + QStringLiteral("/Shelf.zip");
    }
    QString makeOutputDirectory() override { return output.path(); }
    QCoro::Task<> copy(QString, QString) override { co_return; }
    // Returns whatever the test has put into extraction, for any paths, so it must be set before
    // the action runs.
    QCoro::Task<ExtractedText> extractText(QStringList) override { co_return extraction; }

    QTemporaryDir output;
    QList<ExportPreset> prepared;
    ExtractedText extraction;
};

// The instant actions over their own session and notice; what they add goes to `list` as
// it is, and every add is counted.
class ShelfInstantActionsTest : public ::testing::Test
{
protected:
    void SetUp() override { session.setServices(&services); }

    ManualClock clock;
    NamingServices services;
    ShelfItemList list;
    ShelfExportSession session{list};
    ShelfNotice notice{clock};
    int adds = 0;
    // Declared last, because it holds on to the session and the notice and its callback uses the
    // members above.
    ShelfInstantActions actions{session, notice, [this](const QList<ShelfItem> &items) {
                                    ++adds;
                                    list.append(items);
                                }};
};

ItemProvider textProvider(const QString &text)
{
    ItemProvider provider;
    provider.text = text;
    return provider;
}

} // namespace

TEST_F(ShelfInstantActionsTest, EachActionAddsExportsAndTellsAsItShould)
{
    // The file needn't exist, since the fake services don't open it.
    const ShelfItem file = ShelfItem::file(QStringLiteral("/tmp/photo.jpg"));
    const ShelfItem link = ShelfItem::link(QUrl(QStringLiteral("https://example.com")));
    struct Case
    {
        InstantAction action;
        int adds;
        std::optional<QString> notice;
        bool ready;
        bool zipAfter;
    };
    // Only e-mail and zip export at once and leave the session ready. Saving doesn't add anything,
    // so the list stays empty in its row.
    const Case cases[] = {
        {InstantAction::add, 1, std::nullopt, false, false},
        {InstantAction::email, 1, QStringLiteral("Ready to attach \u2014 drag the stack out"), true, false},
        {InstantAction::zip, 1, QStringLiteral("Zipped \u2014 drag it out"), true, false},
        {InstantAction::save, 0, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        // The rows share one session, list and notice, so all are reset first; otherwise a ready
        // phase or a notice from one row would pass for the result of the next. The preset is set
        // to e-mail each time, which shows that zip doesn't simply use it.
        list.assign({});
        session.returnToEditing();
        session.setPreset(ExportPreset::email());
        notice.clear();
        adds = 0;
        QCoro::waitFor(actions.run(c.action, QList<ShelfItem>{file, link}));
        EXPECT_EQ(adds, c.adds) << qPrintable(caseName(c.action));
        EXPECT_EQ(list.size(), c.adds ? 2 : 0) << qPrintable(caseName(c.action));
        EXPECT_EQ(notice.text(), c.notice) << qPrintable(caseName(c.action));
        EXPECT_EQ(session.isReady(), c.ready) << qPrintable(caseName(c.action));
        EXPECT_EQ(session.zipResults(), c.zipAfter)
            << qPrintable(caseName(c.action)) << ": zipping is for this action only";
    }
    // Two entries for four rows: the photo is prepared once for e-mail and once for zip. The link
    // isn't prepared, and adding and saving prepare nothing.
    EXPECT_EQ(services.prepared, QList<ExportPreset>({ExportPreset::email(), ExportPreset::original()}))
        << "e-mail sends the e-mail preset, a zip the originals";
}

TEST_F(ShelfInstantActionsTest, AFailedExportShowsNoReadyNotice)
{
    ShelfExportSession bare(list); // no services: the export fails
    ShelfInstantActions failing(bare, notice, [this](const QList<ShelfItem> &items) { list.append(items); });
    QCoro::waitFor(failing.run(InstantAction::zip, QList<ShelfItem>{ShelfItem::text(QStringLiteral("a"))}));
    EXPECT_FALSE(notice.text());
    EXPECT_TRUE(bare.errorMessage());
    // Zipping is switched off again after a failure too, or the next export would also give an
    // archive.
    EXPECT_FALSE(bare.zipResults());
}

TEST_F(ShelfInstantActionsTest, CopyTextJoinsExtractedAndTypedText)
{
    services.extraction = ExtractedText{QStringLiteral("scanned"), 1, {}};
    QCoro::waitFor(actions.run(
        InstantAction::copyText,
        QList<ShelfItem>{ShelfItem::file(QStringLiteral("/tmp/scan.png")), ShelfItem::text(QStringLiteral("typed"))}));
    // The text from the file comes first, then the typed one, with an empty line between. One file
    // and one text make the 2 items of the notice.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("scanned\n\ntyped"));
    EXPECT_EQ(notice.text(), QStringLiteral("Text copied from 2 items"));
    EXPECT_EQ(adds, 0);

    services.extraction = {};
    // Neither the extraction nor the item has any text now, so the notice from the first run is
    // replaced.
    QCoro::waitFor(actions.run(InstantAction::copyText, QList<ShelfItem>{ShelfItem::text(QString())}));
    EXPECT_EQ(notice.text(), QStringLiteral("No readable text found"));
}

TEST_F(ShelfInstantActionsTest, ADropIsReadFirst)
{
    // The result isn't awaited. The checks follow at once, so with no providers, or with one that
    // holds only text, the work has to be finished when run() returns.
    actions.run(InstantAction::add, QList<ItemProvider>{});
    EXPECT_EQ(notice.text(), QStringLiteral("Couldn\u2019t read what was dropped"));
    EXPECT_EQ(adds, 0);

    // The provider becomes a text item and takes the same way into the list as items given
    // directly.
    actions.run(InstantAction::add, QList<ItemProvider>{textProvider(QStringLiteral("dropped"))});
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.items().first().content.text, QStringLiteral("dropped"));
}
