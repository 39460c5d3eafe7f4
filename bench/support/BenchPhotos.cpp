/*
 * Draws five JPEGs in memory on each write() call and hands their bytes out in turn under numbered
 * names, so the drawing and encoding cost is five pictures whatever the count. The paths go back
 * to the caller, who can pass them to touch(). That moves the files' times and leaves their bytes
 * alone.
 */
#include "support/BenchPhotos.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>

#include <time.h>

#include <cstdio>

namespace BenchPhotos {

namespace {

QByteArray drawPhoto(int variant)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor::fromHsv((variant * 70) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((variant * 70 + 150) % 360, 200, 90));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(variant + 1);
    for (int i = 0; i < 4000; ++i) {
        painter.setPen(QColor::fromRgb(random.generate()));
        painter.drawEllipse(random.bounded(4000), random.bounded(3000), random.bounded(200), random.bounded(200));
    }
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

} // namespace

QStringList write(const QString &folder, int count)
{
    QList<QByteArray> variants;
    for (int v = 0; v < 5; ++v)
        variants.append(drawPhoto(v));
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile file(path);
        // A failed write is only reported: the path is still appended, so the list has `count`
        // entries either way.
        if (!file.open(QIODevice::WriteOnly) || file.write(variants[i % 5]) != variants[i % 5].size())
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        paths.append(path);
    }
    return paths;
}

void touch(const QStringList &paths, int round)
{
    for (const QString &path : paths) {
        // Whole seconds: round 0 gives 1'700'000'000 and round 1 one second more. Repeating a
        // round number repeats the time.
        const timespec times[2] = {{1'700'000'000 + round, 0}, {1'700'000'000 + round, 0}};
        utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
}

} // namespace BenchPhotos
