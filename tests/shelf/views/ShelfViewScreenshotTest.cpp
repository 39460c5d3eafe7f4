/*
 * Walks one expanded shelf through its states and saves a picture of each: empty, three items,
 * forty items, three footer states, a rename, the context menu and the note editor. The steps
 * build on each other, since later pictures use the items added earlier. It mostly produces
 * images; the few checks cover the end of the hover animations and the final number of items.
 */
#include "ShelfViewFixture.h"

#include "shelf/views/ItemRenameField.h"
#include "shelf/views/NoteEditor.h"
#include "support/EventLoopTurns.h"

// The main states of the expanded shelf, saved for a person to look at when
// KAVVO_TEST_ARTIFACTS is set (QT_SCALE_FACTOR=2 gives the high-density versions).
TEST_F(ShelfViewFixture, Screenshots)
{
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    // A scale of "2" gives the suffix "@2x"; "1" or an unset variable gives none, so runs at
    // different scales do not overwrite each other's pictures.
    const QString suffix = scale == QLatin1String("1") ? QString() : QStringLiteral("@") + scale + QLatin1Char('x');
    // The tiles and the count move on the fixture's clock: each picture shows them at rest.
    const auto save = [&](const QString &name) {
        // Time is moved first and the events run after it, so the widgets have caught up before
        // the frame is saved.
        clock.advance(std::chrono::seconds(2));
        QCoreApplication::processEvents();
        shot(QStringLiteral("shelf-expanded-") + name + suffix);
    };
    TableEstimates estimates;
    // These figures are independent of the file made below, which holds only 3000 bytes of 'x' and
    // is no real image.
    estimates.table.insert(QStringLiteral("IMG_1.jpg"), ExportEstimate{3'200'000, 640'000, QSizeF(2048, 1536),
                                                                         QStringLiteral("jpg"), true});
    shelf->setServices(&estimates);
    save(QStringLiteral("0-items"));

    shelf->add({ShelfItem::file(makeFile(QStringLiteral("IMG_1.jpg"), 3000)),
                ShelfItem::link(QUrl(QStringLiteral("https://example.com/article"))),
                ShelfItem::text(QStringLiteral("Remember to send the slides before Friday"))});
    shelf->setSelection({item(1).id});
    save(QStringLiteral("3-items"));

    QList<ShelfItem> more;
    // With the three items above this makes 40. Multiples of 3 from 0 to 36 give 13 notes, and the
    // other 24 are links.
    for (int i = 0; i < 37; ++i)
        more.append(i % 3 == 0 ? ShelfItem::text(QStringLiteral("Note number %1").arg(i))
                               : ShelfItem::link(QUrl(QStringLiteral("https://site%1.example.org/").arg(i))));
    shelf->add(more);
    save(QStringLiteral("40-items"));

    shelf->setPhase(ShelfStore::Phase::exporting(1, 3));
    save(QStringLiteral("footer-exporting"));
    shelf->showResults({QUrl::fromLocalFile(makeFile(QStringLiteral("a.jpg"))),
                        QUrl::fromLocalFile(makeFile(QStringLiteral("b.jpg"))),
                        QUrl::fromLocalFile(makeFile(QStringLiteral("c.jpg")))});
    save(QStringLiteral("footer-ready"));
    shelf->returnToEditing();
    shelf->setPhase(ShelfStore::Phase::collecting());
    save(QStringLiteral("footer-prepare"));

    // A move event built by hand puts the hover on the first tile without moving the real pointer.
    QMouseEvent hover(QEvent::MouseMove, QPointF(centreOf(0)), viewport()->mapToGlobal(QPointF(centreOf(0))),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &hover);
    EXPECT_TRUE(animationsEnd(*viewport()->window()));
    grid().beginRename(item(0));
    save(QStringLiteral("rename"));
    grid().renameField()->clearFocus();

    // The caller owns the menu. It is never popped up, so adjustSize has to give it its size
    // before it is drawn.
    std::unique_ptr<QMenu> menu(grid().contextMenu(item(0).id));
    menu->setPalette(darkPalette());
    menu->adjustSize();
    if (!qEnvironmentVariable("KAVVO_TEST_ARTIFACTS").isEmpty())
        saveArtifact(*menu, QStringLiteral("shelf-expanded-menu") + suffix);

    // Row 2 is the text item, which opens in the note editor; the editor is fetched only after
    // that.
    grid().open(item(2));
    NoteEditor *note = grid().noteEditor();
    note->setPalette(darkPalette());
    QCoreApplication::processEvents();
    if (!qEnvironmentVariable("KAVVO_TEST_ARTIFACTS").isEmpty())
        saveArtifact(*note, QStringLiteral("shelf-expanded-note") + suffix);
    note->done();
    // 3 + 37: neither the rename nor the closed note added or removed an item.
    EXPECT_EQ(shelf->items().size(), 40);
}
