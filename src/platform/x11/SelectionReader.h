#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Reads what the owner of the CLIPBOARD selection offers, one request at a time and without
// ever waiting on the GUI thread: first the list of formats, then the data of one format.
// Each answer comes back on the GUI thread; an owner that doesn't answer within the time-out
// (or no owner at all) gives nothing. GUI thread only.
class SelectionReader
{
public:
    virtual ~SelectionReader() = default;

    // The formats the owner offers (its TARGETS, by name).
    virtual QFuture<std::optional<QStringList>> formats(std::chrono::milliseconds timeout) = 0;
    // The bytes of one format; large data arrives in chunks and is put together here.
    virtual QFuture<std::optional<QByteArray>> data(const QString &format, std::chrono::milliseconds timeout) = 0;
};
