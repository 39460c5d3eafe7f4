#pragma once

#include <QString>

// The desktop clipboard, as the library's Copy Path and Copy Text use it.
class TextClipboard
{
public:
    virtual ~TextClipboard() = default;

    // Replaces the clipboard's contents with the text as plain text, and nothing else.
    virtual void setText(const QString &text) = 0;
};
