#pragma once

// A clipboard history in a temporary folder, clips of every kind to seed it with, and a dark
// frame of the panel's colours to show a view in.

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipImageCache.h"
#include "platform/core/Executors.h"
#include "shelf/model/ShelfCache.h"
#include "support/Artifacts.h"
#include "support/FakeSystemClipboard.h"
#include "support/ManualClock.h"
#include "support/PinnedLocale.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

// The panel's dark colours, around a view of a given width.
class DarkFrame : public QWidget
{
public:
    DarkFrame(QWidget *view, int width, int height)
    {
        QPalette dark = palette();
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
            dark.setColor(role, QColor(255, 255, 255));
        dark.setColor(QPalette::PlaceholderText, QColor(235, 235, 245, 153));
        dark.setColor(QPalette::Window, QColor(30, 30, 32));
        dark.setColor(QPalette::Base, QColor(30, 30, 32));
        dark.setColor(QPalette::AlternateBase, QColor(44, 44, 46));
        dark.setColor(QPalette::Button, QColor(58, 58, 60));
        setPalette(dark);
        setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        resize(width, height);
    }
};

class ClipViewFixture : public ::testing::Test
{
protected:
    ClipViewFixture()
    {
        clock.setStart(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
        // Pictures put on shelves by earlier tests; the folder is under the tests' own temporary
        // home, and nothing is removed anywhere else.
        const QString dropped = ShelfCache::droppedFolder();
        if (dropped.startsWith(QDir::tempPath() + QLatin1Char('/')))
            QDir(dropped).removeRecursively();
        else
            ADD_FAILURE() << "the dropped-image folder is outside the temporary folder";
    }
    ~ClipViewFixture() override
    {
        // The cache's decodes end before it goes.
        EXPECT_TRUE(QTest::qWaitFor([this] { return images.pendingCount() == 0; }));
    }

    static QByteArray png(const QColor &color, const QSize &size = QSize(120, 80))
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        QPainter painter(&image);
        painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::white);
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    Clip text(const QString &value, QList<ClipDetection> detections = {}) const
    {
        Clip clip;
        clip.kind = ClipKind::text;
        clip.text = value;
        clip.characterCount = int(value.size());
        clip.detections = std::move(detections);
        clip.copiedAt = clock.now();
        return clip;
    }

    Clip link(const QString &url) const
    {
        Clip clip = text(url);
        clip.kind = ClipKind::link;
        return clip;
    }

    // An image clip whose PNG is in the history's folder (or not, when `bytes` is empty).
    Clip image(const QByteArray &bytes, std::optional<QString> ocr = std::nullopt) const
    {
        Clip clip;
        clip.kind = ClipKind::image;
        clip.imageFileName = clip.id.toString(QUuid::WithoutBraces) + QStringLiteral(".png");
        clip.ocrText = std::move(ocr);
        clip.copiedAt = clock.now();
        if (!bytes.isEmpty()) {
            QDir().mkpath(imagesFolder());
            QFile file(imagesFolder() + QLatin1Char('/') + *clip.imageFileName);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        return clip;
    }

    Clip files(const QStringList &paths) const
    {
        Clip clip;
        clip.kind = ClipKind::file;
        clip.filePaths = paths;
        clip.text = paths.join(QLatin1Char('\n'));
        clip.copiedAt = clock.now();
        return clip;
    }

    // A file with some bytes under the temporary folder.
    QString userFile(const QString &name, const QByteArray &bytes = "contents") const
    {
        const QString path = dir.path() + QStringLiteral("/files/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString imagesFolder() const { return dir.path() + QStringLiteral("/Clipboard/Images"); }

    // The history's clip with this id, as it is now.
    Clip stored(const QUuid &id) const
    {
        for (const Clip &clip : history.clips()) {
            if (clip.id == id)
                return clip;
        }
        ADD_FAILURE() << "no clip " << id.toString().toStdString();
        return {};
    }

    PinnedLocale locale;
    QTemporaryDir dir;
    FakeSystemClipboard board;
    ManualClock clock;
    Executors executors;
    ClipboardHistory history{dir.path() + QStringLiteral("/Clipboard"), board, executors, clock};
    ClipImageCache images{executors.io()};
};
