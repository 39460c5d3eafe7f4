#pragma once

// The dashboard's tests: the shared view fixture with a model that also lets a test set the
// scan state and the clean-up cards, thumbnails made by a test's own generator, and seeds
// dated relative to the present (the recent files are the last week's).

#include "support/EventLoopTurns.h"
#include "support/LibraryViewFixture.h"
#include "views/dashboard/HomeDashboardView.h"

#include <QApplication>
#include <QMutex>
#include <QTest>
#include <QWaitCondition>

class DashboardTestModel : public ViewTestLibraryModel
{
public:
    using LibraryViewModel::setCleanupCards;
    using LibraryViewModel::setIndexingMessage;
    using LibraryViewModel::setIsIndexing;
    using ViewTestLibraryModel::ViewTestLibraryModel;
};

class DashboardFixture : public LibraryViewFixture
{
protected:
    DashboardFixture()
    {
        LibraryEnvironment environment;
        environment.fileActions = &fileActions;
        environment.clipboard = &clipboard;
        environment.folderChooser = &chooser;
        environment.sound = &sound;
        environment.clock = &clock;
        environment.thumbnailGenerator = [this](const QString &path, const QSize &box) { return generate(path, box); };
        auto dashboardModel = std::make_unique<DashboardTestModel>(environment);
        dashboard = dashboardModel.get();
        model = std::move(dashboardModel);
        model->attach(*container);
    }

    ~DashboardFixture() override { releaseThumbnails(); }

    // The seed age that puts a file `days` days before now (the fixture counts from its base).
    static int daysAgo(int days) { return days - int(seedBase().daysTo(QDateTime::currentDateTimeUtc())); }

    // Six kinds of files, the first twelve from the last week, one in seven downloaded (every
    // other one of those by an application).
    static QList<SeedFile> largeLibrary()
    {
        QList<SeedFile> seeds;
        const FileCategory kinds[] = {FileCategory::images, FileCategory::documents, FileCategory::videos,
                                      FileCategory::audio,  FileCategory::archives,  FileCategory::apps};
        const char *extensions[] = {"jpg", "pdf", "mp4", "flac", "zip", "deb"};
        for (int i = 0; i < 600; ++i) {
            const int kind = i % 6;
            const bool download = i % 7 == 0;
            seeds.append(
                SeedFile(QStringLiteral("File %1 of the library.%2").arg(i).arg(QLatin1String(extensions[kind])),
                         qint64(1'000 + i) * 37'000 * (kind + 1), i < 12 ? daysAgo(i % 6) : 20 + i, kinds[kind], false,
                         download ? std::optional(QStringLiteral("downloads.example.com")) : std::nullopt,
                         download && i % 2 ? std::optional(QStringLiteral("Firefox")) : std::nullopt));
        }
        return seeds;
    }

    // A dashboard the size of the library window's results column, shown.
    std::unique_ptr<HomeDashboardView> showDashboard(QSize size = {1180, 900})
    {
        auto view = std::make_unique<HomeDashboardView>(*model, *model, *model, model->shelf());
        view->resize(size);
        view->show();
        QApplication::processEvents();
        return view;
    }

    // Saves a screenshot once queued showing, layout and fades have settled (only when
    // screenshots are asked for).
    static void snapshot(QWidget &view, const QString &name)
    {
        if (qEnvironmentVariableIsEmpty("KAVVO_TEST_ARTIFACTS"))
            return;
        // The fades are animations on the real clock; only pictures wait for them.
        EXPECT_TRUE(animationsEnd(view));
        saveArtifact(view, name);
    }

    // Thumbnails: a picture whose colour names the file; files whose name starts with "slow"
    // wait until the test releases them.
    ThumbnailGenerator::Result generate(const QString &path, const QSize &box)
    {
        if (path.section(QLatin1Char('/'), -1).startsWith(QLatin1String("slow"))) {
            QMutexLocker lock(&m_gate);
            while (!m_released)
                m_opened.wait(&m_gate);
            ++m_slowFinished;
        }
        QImage image(box.boundedTo(QSize(64, 64)), QImage::Format_RGB32);
        image.fill(colorFor(path));
        return {image, {}};
    }
    static QColor colorFor(const QString &path)
    {
        return QColor::fromHsv(int(qHash(path.section(QLatin1Char('/'), -1)) % 360), 200, 200);
    }
    void releaseThumbnails()
    {
        QMutexLocker lock(&m_gate);
        m_released = true;
        m_opened.wakeAll();
    }
    // How many slow thumbnails were made once released.
    int slowFinished()
    {
        QMutexLocker lock(&m_gate);
        return m_slowFinished;
    }

    DashboardTestModel *dashboard = nullptr;

private:
    QMutex m_gate;
    QWaitCondition m_opened;
    bool m_released = false;
    int m_slowFinished = 0;
};
