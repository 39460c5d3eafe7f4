#pragma once

#include <QStringList>
#include <QUrl>

#include "preview/PreviewPanel.h"

// A preview window that records what it is asked ("reloaded [a.txt, b.txt] at 1",
// "presented", "closed"); presenting makes it visible and closing hides it.
class FakePreviewPanel : public PreviewPanel
{
public:
    void reloadItems(const QList<QUrl> &items, int index) override
    {
        QStringList names;
        for (const QUrl &url : items)
            names.append(url.fileName());
        calls.append(QStringLiteral("reloaded [%1] at %2").arg(names.join(QStringLiteral(", "))).arg(index));
    }
    bool isPanelVisible() const override { return visible; }
    void present() override
    {
        visible = true;
        calls.append(QStringLiteral("presented"));
    }
    void closePanel() override
    {
        visible = false;
        calls.append(QStringLiteral("closed"));
    }

    bool visible = false;
    QStringList calls;
};
