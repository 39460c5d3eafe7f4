#pragma once

// A real library view model over an in-memory store, with fake desktop services, for the tests
// of the library window's views. `addRoot` stores a folder root with the given files and
// `reload` recomputes what the window shows.

#include "app/LibraryViewModel.h"
#include "domain/IndexBatch.h"
#include "library/catalog/LibraryContainer.h"
#include "store/ModelContainer.h"
#include "support/Artifacts.h"
#include "support/FakeFileActions.h"
#include "support/FakeFolderChooser.h"
#include "support/FakePreviewPanel.h"
#include "support/FakeSoundSink.h"
#include "support/FakeTextClipboard.h"
#include "support/ManualClock.h"
#include "support/PinnedLocale.h"
#include "library/catalog/FileRepository.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

// One file of a seeded root.
struct SeedFile
{
    SeedFile(QString name, qint64 size = 1'000, int ageDays = 30, FileCategory category = FileCategory::documents,
             bool isScreenshot = false, std::optional<QString> source = {}, std::optional<QString> agent = {})
        : name(std::move(name)), size(size), ageDays(ageDays), category(category), isScreenshot(isScreenshot),
          source(std::move(source)), agent(std::move(agent))
    { }

    QString name;
    qint64 size;
    int ageDays;
    FileCategory category;
    bool isScreenshot;
    std::optional<QString> source;
    std::optional<QString> agent;
};

// Opens the few state setters a view test needs to stand in for a start-up without scanning.
class ViewTestLibraryModel : public LibraryViewModel
{
public:
    using LibraryViewModel::LibraryViewModel;
    using LibraryViewModel::reloadResults;
    using LibraryViewModel::setFiles;
    using LibraryViewModel::setRoots;
    using LibraryViewModel::setShowWelcome;
};

class LibraryViewFixture : public ::testing::Test
{
protected:
    // Ages count back from this instant.
    static QDateTime seedBase() { return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC); }

    LibraryViewFixture() : container(LibraryContainer::inMemory()), repository(*container)
    {
        LibraryEnvironment environment;
        environment.fileActions = &fileActions;
        environment.clipboard = &clipboard;
        environment.folderChooser = &chooser;
        environment.sound = &sound;
        environment.clock = &clock;
        environment.thumbnailGenerator = [](const QString &, const QSize &) { return ThumbnailGenerator::Result{}; };
        environment.previewPanel = [this](bool) -> PreviewPanel * { return &previewPanel; };
        model = std::make_unique<ViewTestLibraryModel>(environment);
        model->attach(*container);
    }

    // Stores a new available root over `folder` (which need not exist) holding the files, and
    // returns it. Call `reload` to show them.
    std::shared_ptr<FolderRoot> addRoot(const QString &folder, const QList<SeedFile> &seeds)
    {
        auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), folder.section(QLatin1Char('/'), -1), folder);
        repository.insertRoot(root);
        repository.save();
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        for (const SeedFile &seed : seeds)
            batch.files.append(scanned(folder, seed));
        batch.totalSeen = batch.files.size();
        batch.isComplete = true;
        repository.upsert(batch);
        return root;
    }

    // Shows the stored roots (without opening or scanning their folders) and recomputes
    // everything the window shows.
    void reload()
    {
        model->setRoots(repository.allRoots());
        model->setShowWelcome(model->roots().isEmpty());
        QCoro::waitFor(model->reloadResults(true));
        // The clean-up cards follow in a turn of their own.
        QCoreApplication::processEvents();
    }

    // The id of the stored file with that name, or a null id.
    QUuid idOf(const QString &name) const
    {
        for (const auto &record : repository.allAvailableFiles())
            if (record->displayName() == name)
                return record->id();
        return {};
    }

    static IndexedFile scanned(const QString &folder, const SeedFile &seed)
    {
        IndexedFile file;
        file.path = folder + QLatin1Char('/') + seed.name;
        file.relativePath = seed.name;
        file.displayName = seed.name;
        file.pathExtension = seed.name.section(QLatin1Char('.'), -1);
        file.contentTypeIdentifier = QStringLiteral("public.data");
        file.category = seed.category;
        file.byteSize = seed.size;
        file.createdAt = seedBase().addDays(-seed.ageDays);
        file.modifiedAt = file.createdAt;
        file.isScreenshot = seed.isScreenshot;
        file.downloadSource = seed.source;
        file.downloadAgent = seed.agent;
        return file;
    }

    PinnedLocale locale;
    FakeFileActions fileActions;
    FakeTextClipboard clipboard;
    FakeFolderChooser chooser;
    FakeSoundSink sound;
    ManualClock clock;
    FakePreviewPanel previewPanel;
    std::unique_ptr<ModelContainer> container;
    mutable FileRepository repository;
    std::unique_ptr<ViewTestLibraryModel> model;
};
