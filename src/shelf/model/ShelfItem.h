#pragma once

#include <QString>
#include <QTypeInfo>
#include <QUrl>
#include <QUuid>

#include <optional>

// One entry on a shelf: a file, a web link or a text snippet, with an optional name that its
// creator or the user gave it. Items are values; two are equal when id, content and custom
// name are equal.
struct ShelfItem
{
    // What the item is. Equality compares the case and its value.
    struct Content
    {
        enum class Kind { file, link, text };

        Kind kind = Kind::text;
        QUrl url;     // file (a local file URL) and link
        QString text; // text

        static Content file(const QUrl &fileUrl) { return {Kind::file, fileUrl, {}}; }
        static Content link(const QUrl &webUrl) { return {Kind::link, webUrl, {}}; }
        static Content fromText(const QString &snippet) { return {Kind::text, {}, snippet}; }

        bool operator==(const Content &other) const = default;
    };

    QUuid id = QUuid::createUuid();
    Content content;
    std::optional<QString> customName;

    static ShelfItem file(const QString &path, std::optional<QString> name = std::nullopt);
    static ShelfItem link(const QUrl &url, std::optional<QString> name = std::nullopt);
    static ShelfItem text(const QString &text, std::optional<QString> name = std::nullopt);

    // The custom name when it is present and not empty (untrimmed); otherwise the file's last
    // path component, the link's host (or its whole text when it has none), or the text's
    // first line once the text is trimmed.
    QString title() const;
    // The title as far as a view shows it: at most ShownText::lineLength characters, made
    // without copying the rest of a long text.
    QString shownTitle() const;
    // The URL of a file item.
    std::optional<QUrl> fileURL() const;
    // The local path of a file item; empty for links and texts.
    QString filePath() const;

    bool operator==(const ShelfItem &other) const = default;
};

// Its members hold only pointers to shared data (and a flag), so a list may move its items by
// copying their bytes: growing a list of a hundred thousand items then costs one copy of memory.
Q_DECLARE_TYPEINFO(ShelfItem, Q_RELOCATABLE_TYPE);
