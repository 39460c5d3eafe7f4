#pragma once

#include <QFuture>
#include <QStringList>

#include "platform/desktop/DesktopServices.h"

// Desktop services that record every request ("opened /a", "opened link https://x", "revealed [/a, /b]",
// "emailed [/a]") instead of
// starting anything. open() answers with openSucceeds.
class FakeDesktopServices : public DesktopServices
{
public:
    bool open(const QString &path) override
    {
        calls.append(QStringLiteral("opened ") + path);
        return openSucceeds;
    }

    bool openLink(const QUrl &url) override
    {
        calls.append(QStringLiteral("opened link ") + url.toString());
        return openSucceeds;
    }

    void reveal(const QStringList &paths) override
    {
        calls.append(QStringLiteral("revealed [") + paths.join(QStringLiteral(", ")) + QLatin1Char(']'));
    }

    QFuture<bool> composeEmail(const QStringList &attachments) override
    {
        calls.append(QStringLiteral("emailed [") + attachments.join(QStringLiteral(", ")) + QLatin1Char(']'));
        return QtFuture::makeReadyFuture(emailSucceeds);
    }

    bool openSucceeds = true;
    // What composeEmail() answers: whether a mail program took the files.
    bool emailSucceeds = true;
    QStringList calls;
};
