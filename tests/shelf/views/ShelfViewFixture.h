#pragma once

#include <gtest/gtest.h>

#include "shelf/model/ShelfExportError.h"
#include "shelf/model/ShelfServices.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfGrid.h"
#include "shelf/views/ShelfView.h"
#include "shelf/views/ShelfViewState.h"
#include "support/Artifacts.h"
#include "support/FakeDesktopServices.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"
#include "views/library/DarkPalette.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QTest>

#include <memory>
#include <stdexcept>

// Size estimates answered at once from a table by file name; a name in `failing` throws, a
// name in neither never answers while `holdUnknown` is set.
class TableEstimates : public ShelfServices
{
public:
    QHash<QString, ExportEstimate> table;
    // Checked before the table, so a name in both throws. Names are stored without their
    // directory.
    QSet<QString> failing;

    // The co_return makes this a coroutine, so the throw does not leave at the call: the task
    // carries it to whoever awaits it. Only the last path part is looked up, so "/tmp/x/IMG_1.jpg"
    // finds the entry "IMG_1.jpg". A name found in neither container gets the default estimate
    // with 100 and 100.
    QCoro::Task<std::optional<ExportEstimate>> estimate(QString path, ExportPreset,
                                                        std::shared_ptr<std::atomic_bool>) override
    {
        const QString name = path.section(QLatin1Char('/'), -1);
        if (failing.contains(name))
            throw ShelfExportError(ShelfExportError::Kind::unreadable, name);
        co_return table.value(name, ExportEstimate{100, 100, std::nullopt, QStringLiteral("bin"), false});
    }
    // Without a co_return these are plain functions, so their exception leaves at the call itself
    // and not through the task.
    QCoro::Task<QString> prepare(QString, ExportPreset, QString) override { throw std::runtime_error("unused"); }
    QCoro::Task<QString> zip(QStringList, QString, QString) override { throw std::runtime_error("unused"); }
    QString makeOutputDirectory() override { throw std::runtime_error("unused"); }
    QCoro::Task<> copy(QString, QString) override { throw std::runtime_error("unused"); }
    QCoro::Task<ExtractedText> extractText(QStringList) override { co_return ExtractedText{}; }
};

// A real expanded shelf view over a shelf without a file, in a 340 × 460 dark frame, with the
// desktop and the preview recorded; its motion runs on the fixture's clock.
class ShelfViewFixture : public ::testing::Test
{
protected:
    void SetUp() override { makeView(ShelfKind::regular()); }

    // Replaces whatever was built before. The old view goes first, then its frame, and the old
    // store last, so no widget is left pointing at a destroyed store.
    void makeView(ShelfKind kind)
    {
        view.reset();
        frame.reset();
        shelf = std::make_unique<ShelfStore>(clock, QUuid::createUuid(), QStringLiteral("Trip"), ShelfColor::graphite,
                                             kind, false, std::nullopt);
        shelf->setDesktopServices(&desktop);
        frame = std::make_unique<QWidget>();
        frame->setPalette(darkPalette());
        frame->setAutoFillBackground(true);
        frame->resize(340, 460);
        auto *layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(0, 0, 0, 0);
        ShelfViewServices services;
        services.clock = &clock;
        services.thumbnails = thumbnails;
        services.preview = [this](const QList<QUrl> &files, int index) {
            // Records the first file and the index as one string: "a.jpg" opened at index 1
            // becomes "a.jpg @1". The list must not be empty.
            previews.append(QStringLiteral("%1 @%2").arg(files.first().fileName()).arg(index));
        };
        view = std::make_unique<ShelfView>(*shelf, state, services, [this] { ++collapses; });
        // The layout makes the frame the view's parent while the unique_ptr still owns it. This
        // works because the view is destroyed before the frame and then takes itself off the
        // frame's children.
        layout->addWidget(view.get());
        frame->show();
        // Showing and laying out post events; they run here so that tests can read visibility and
        // tile positions at once.
        QCoreApplication::processEvents();
    }

    // A file of `bytes` bytes in the temporary home.
    QString makeFile(const QString &name, int bytes = 10)
    {
        // The file is truncated on opening, so using a name twice replaces its content.
        const QString path = QDir(home.path()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(bytes, 'x'));
        return path;
    }

    ShelfGrid &grid() { return *view->grid(); }
    QWidget *viewport() { return grid().viewport(); }
    // In viewport coordinates, so mouse events using it must go to viewport() and not to the grid.
    QPoint centreOf(int row) { return grid().viewportRect(row).center(); }
    const ShelfItem &item(int row) { return shelf->items().at(row); }

    QStringList titles() const
    {
        QStringList result;
        for (const ShelfItem &i : shelf->items())
            result.append(i.title());
        return result;
    }
    // Listed in shelf order, whatever order the tiles were selected in, so tests can compare with
    // a fixed list.
    QStringList selectedTitles() const
    {
        QStringList result;
        for (const ShelfItem &i : shelf->items()) {
            if (shelf->selection().contains(i.id))
                result.append(i.title());
        }
        return result;
    }
    static QStringList menuTitles(QMenu *menu)
    {
        QStringList result;
        // A separator becomes a dash, so a comparison also covers where the groups of the menu
        // divide.
        for (QAction *action : menu->actions())
            result.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        return result;
    }
    void shot(const QString &name) { saveArtifact(*frame, name); }

    // Members are destroyed from the bottom up: the view before the frame, the frame before the
    // store, and the store before the desktop and the clock it was given. Keep this order when
    // adding members.
    TempHome home;
    ManualClock clock;
    FakeDesktopServices desktop;
    ShelfViewState state;
    std::unique_ptr<ShelfStore> shelf;
    std::unique_ptr<QWidget> frame;
    std::unique_ptr<ShelfView> view;
    QStringList previews;
    int collapses = 0;
    ThumbnailService *thumbnails = nullptr; // none: the tiles show icons
};
