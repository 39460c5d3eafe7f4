#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the messages logged in one category while it lives (from any thread); messages of
// other categories go to the handler that was installed before.
class LogCapture
{
public:
    explicit LogCapture(const char *category);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const;
};
