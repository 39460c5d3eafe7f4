#pragma once

#include <QStringList>

#include "app/TextClipboard.h"

// A clipboard that keeps every text written to it, newest last.
class FakeTextClipboard : public TextClipboard
{
public:
    void setText(const QString &text) override { texts.append(text); }

    QStringList texts;
};
