#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/engine/ClipQuery.h"
#include "clipboard/engine/ClipTag.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// The history's search: which clips pass a query's filters and contain all of its words,
// folding case, diacritics and width. Each clip's searchable text is folded once and kept with
// the strings it was made of; it is made anew only when one of them changes (the clip's own
// strings are shared, so telling an unchanged one is a pointer comparison, even for a copied
// log of many megabytes). A text of plain ASCII is kept as bytes, half the size, and searched
// byte-wise. GUI thread only.
class ClipboardHistorySearch
{
public:
    // The clips (in their order) that match the query.
    QList<Clip> results(const QList<Clip> &clips, const QList<ClipTag> &tags, const ClipQuery &query);

    // Forgets the folded texts of clips that are no longer there.
    void retain(const QList<Clip> &clips);

    qsizetype foldedCount() const { return m_folded.size(); }

private:
    struct Folded
    {
        // What the text was made of.
        QString title;
        QString text;
        QString ocrText;
        QString sourceName;
        QStringList filePaths;
        QString tagNames;
        // The folded text: bytes when it is all ASCII, else the folded string.
        bool ascii = false;
        QByteArray bytes;
        QString folded;
    };

    const Folded &folded(const Clip &clip, const QString &tagNames);
    static bool unchanged(const Folded &kept, const Clip &clip, const QString &tagNames);
    static Folded fold(const Clip &clip, const QString &tagNames);

    QHash<QUuid, Folded> m_folded;
};
