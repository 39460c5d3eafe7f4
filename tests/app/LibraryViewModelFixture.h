#pragma once

// A real library view model with fake desktop services, a few result files and a log of the
// signals it sends.

#include "app/LibraryViewModel.h"
#include "library/search/SearchIndexService.h"
#include "domain/IndexedFile.h"
#include "support/FakeFileActions.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeSoundSink.h"
#include "support/FakeTextClipboard.h"
#include "support/ManualClock.h"
#include "support/PinnedLocale.h"
#include "library/catalog/FileRepository.h"
#include "library/scan/ResolvedFolder.h"
#include "library/search/ParsedQuery.h"
#include "app/ScanCoordinator.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <memory>

// Opens the model's state setters to the tests, which stand in for the operations that fill
// the results and navigate.
class TestableLibraryViewModel : public LibraryViewModel
{
public:
    using LibraryViewModel::handle;
    using LibraryViewModel::LibraryViewModel;
    using LibraryViewModel::receive;
    using LibraryViewModel::reloadResults;
    using LibraryViewModel::setCategoryCounts;
    using LibraryViewModel::setCleanupCards;
    using LibraryViewModel::setFiles;
    using LibraryViewModel::setOcrPreviewText;
    using LibraryViewModel::setParsedQuery;
    using LibraryViewModel::setRoots;
    using LibraryViewModel::setSearchText;
    using LibraryViewModel::setSelectedCategory;
    using LibraryViewModel::setSelectedRootID;
    using LibraryViewModel::setSelectedSourceHost;
    using LibraryViewModel::setSelectedTool;
    using LibraryViewModel::setSortOption;
    using LibraryViewModel::setStatusMessage;
    using LibraryViewModel::setTotalByteSize;
};

// Every signal the model sends, by name.
class SignalLog
{
public:
    explicit SignalLog(QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        // The signals of the model and its state, not those of QObject.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies[method.name().toStdString()] = std::make_unique<QSignalSpy>(object, method);
        }
    }

    // "name" once per emission, in name order; clears the log.
    QStringList take()
    {
        QStringList fired;
        for (auto &[name, spy] : m_spies) {
            for (qsizetype n = 0; n < spy->size(); ++n)
                fired.append(QString::fromStdString(name));
            spy->clear();
        }
        return fired;
    }

private:
    std::map<std::string, std::unique_ptr<QSignalSpy>> m_spies;
};

inline std::shared_ptr<FileRecord> makeFile(const QString &name, qint64 size = 100)
{
    FileRecord::Values values;
    values.normalizedPath = QStringLiteral("/home/me/") + name;
    values.displayName = name;
    values.byteSize = size;
    return std::make_shared<FileRecord>(values);
}

class LibraryViewModelTest : public ::testing::Test
{
protected:
    LibraryViewModelTest()
    {
        environment.fileActions = &fileActions;
        environment.clipboard = &clipboard;
        environment.folderChooser = &chooser;
        environment.sound = &sound;
        environment.clock = &clock;
        environment.thumbnailGenerator = [](const QString &, const QSize &) { return ThumbnailGenerator::Result{}; };
        model = std::make_unique<TestableLibraryViewModel>(environment);
        for (int i = 1; i <= 7; ++i)
            files.append(makeFile(QStringLiteral("f%1.txt").arg(i)));
    }

    // Makes the model anew over the full-text index (before anything is attached to it).
    void useSearchIndex(SearchIndexService &index)
    {
        environment.searchIndex = &index;
        model = std::make_unique<TestableLibraryViewModel>(environment);
    }

    // The id of the n-th result file, counted from 1.
    QUuid id(int n) const { return files[n - 1]->id(); }

    PinnedLocale locale;
    FakeFileActions fileActions;
    FakeTextClipboard clipboard;
    FakeFolderChooser chooser;
    FakeSoundSink sound;
    ManualClock clock;
    LibraryEnvironment environment;
    LibraryViewModel::Records files;
    std::unique_ptr<TestableLibraryViewModel> model;
};

// A scanned plain-text file at `path`, dated a month ago.
inline IndexedFile scannedTextFile(const QString &path, qint64 size)
{
    IndexedFile file;
    file.path = path;
    file.relativePath = path.section(QLatin1Char('/'), -1);
    file.displayName = file.relativePath;
    file.pathExtension = QStringLiteral("txt");
    file.contentTypeIdentifier = QStringLiteral("text/plain");
    file.byteSize = size;
    file.createdAt = QDateTime::currentDateTimeUtc().addDays(-30);
    file.modifiedAt = file.createdAt;
    return file;
}
