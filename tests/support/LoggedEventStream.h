#pragma once

#include "support/FakeFolderEventStream.h"

#include <QStringList>

// A folder event stream that notes in a log when watching starts.
class LoggedEventStream : public FakeFolderEventStream
{
public:
    explicit LoggedEventStream(QStringList &log) : m_log(log) { }
    bool start(const QStringList &watched, Handler handler) override
    {
        m_log.append(QStringLiteral("watch %1 folder(s)").arg(watched.size()));
        return FakeFolderEventStream::start(watched, std::move(handler));
    }

private:
    QStringList &m_log;
};
