#pragma once

#include <QObject>

// How often the clipboard panel was opened in this process: the panel's view starts afresh
// (search, filter, order, selection) on every change. GUI thread only.
class ClipboardSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    int openCount() const { return m_openCount; }
    // One more opening.
    void begin()
    {
        ++m_openCount;
        Q_EMIT openCountChanged(m_openCount);
    }

Q_SIGNALS:
    void openCountChanged(int openCount);

private:
    int m_openCount = 0;
};
