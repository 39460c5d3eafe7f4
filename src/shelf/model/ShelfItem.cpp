/*
 * Builds shelf items and derives the names and paths shown for them. Each factory gives its item a
 * fresh id, so two items made from the same path are not equal. The accessors choose by content
 * kind, and title() and shownTitle() both let a non-empty custom name win.
 */
#include "shelf/model/ShelfItem.h"

#include "domain/ShownText.h"
#include "platform/core/PathRules.h"

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

ShelfItem ShelfItem::file(const QString &path, std::optional<QString> name)
{
    // The path is stored as a file URL, so reading it back goes through toLocalFile(), which
    // undoes the URL's encoding.
    return ShelfItem{QUuid::createUuid(), Content::file(QUrl::fromLocalFile(path)), std::move(name)};
}

ShelfItem ShelfItem::link(const QUrl &url, std::optional<QString> name)
{
    return ShelfItem{QUuid::createUuid(), Content::link(url), std::move(name)};
}

ShelfItem ShelfItem::text(const QString &text, std::optional<QString> name)
{
    return ShelfItem{QUuid::createUuid(), Content::fromText(text), std::move(name)};
}

QString ShelfItem::title() const
{
    if (customName && !customName->isEmpty())
        return *customName;
    switch (content.kind) {
    case Content::Kind::file:
        return PathRules::lastComponent(content.url.toLocalFile());
    case Content::Kind::link: {
        const QString host = content.url.host();
        return host.isEmpty() ? QString::fromUtf8(content.url.toEncoded()) : host;
    }
    case Content::Kind::text: {
        const QString trimmed = content.text.trimmed();
        qsizetype end = 0;
        // For "  \nMilk\nEggs" trimming removes the leading blank line and the loop stops after
        // "Milk". A text of whitespace alone gives an empty title.
        while (end < trimmed.size() && !isLineBreak(trimmed.at(end)))
            ++end;
        return trimmed.left(end);
    }
    }
    return {};
}

QString ShelfItem::shownTitle() const
{
    // This test has to mirror the one in title(), or a named snippet would show its text instead
    // of its name.
    if (content.kind == Content::Kind::text && (!customName || customName->isEmpty()))
        return ShownText::firstLine(content.text);
    return ShownText::clipped(title());
}

std::optional<QUrl> ShelfItem::fileURL() const
{
    if (content.kind != Content::Kind::file)
        return std::nullopt;
    return content.url;
}

QString ShelfItem::filePath() const
{
    return content.kind == Content::Kind::file ? content.url.toLocalFile() : QString();
}
