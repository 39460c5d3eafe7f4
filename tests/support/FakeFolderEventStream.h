#pragma once

#include "platform/fs/FolderEventStream.h"

// A folder event stream that the test drives: it records what is watched and hands on the
// events the test sends.
class FakeFolderEventStream : public FolderEventStream
{
public:
    bool start(const QStringList &watched, Handler handler) override
    {
        folders = watched;
        m_handler = std::move(handler);
        ++starts;
        return startable;
    }
    // Events go on as the test sends them: none wait.
    void flush() override { }
    void stop() override
    {
        folders.clear();
        m_handler = nullptr;
    }

    void send(const QList<Event> &events)
    {
        if (m_handler)
            m_handler(events);
    }

    QStringList folders;
    int starts = 0;
    bool startable = true;

private:
    Handler m_handler;
};
