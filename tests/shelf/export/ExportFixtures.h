#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <exception>
#include <optional>

// Files the export tests make for themselves.
namespace ExportFixtures {

// A JPEG of the image with an EXIF block that sets the orientation.
QByteArray jpegWithOrientation(const QImage &image, int orientation);
// A small JPEG whose frame header claims the given size.
QByteArray jpegClaiming(int width, int height);
// An image, top half red and bottom half blue.
QImage halves(int width, int height);
QByteArray encoded(const QImage &image, const char *format);
bool write(const QString &path, const QByteArray &bytes);
QByteArray read(const QString &path);
// The names of the entries in a zip archive, in order; empty when it doesn't open.
QStringList zipEntries(const QString &path);
// The contents of one entry of a zip archive; none when it is not there.
std::optional<QByteArray> zipEntry(const QString &path, const QString &name);
// A zip archive with these entries.
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries);

// Waits for the task and returns its value, or throws what it threw (QCoro::waitFor alone
// would wait for ever on a task that throws).
template <typename T>
T wait(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<T> inner, std::exception_ptr *caught) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(inner);
        } catch (...) {
            *caught = std::current_exception();
        }
        co_return std::nullopt;
    };
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
    return *result;
}

} // namespace ExportFixtures
