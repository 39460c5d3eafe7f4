#include "clipboard/engine/ClipboardHistorySearch.h"

#include "clipboard/engine/ClipFactory.h"

#include <QSet>

#include <algorithm>

namespace {

// The same string: the same shared buffer (which can't have changed while it is kept here),
// else equal contents.
bool same(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    return a.constData() == b.constData() || a == b;
}

bool sameList(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// Appends `text` lower-cased to `bytes` while it is all ASCII; false (with `bytes` in an
// unspecified state) at the first other character.
bool appendAsciiFolded(QByteArray &bytes, const QString &text)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char *out = bytes.data() + start;
    const auto *in = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = in[i];
        if (c >= 0x80)
            return false;
        out[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    return true;
}

} // namespace

ClipboardHistorySearch::Folded ClipboardHistorySearch::fold(const Clip &clip, const QString &tagNames)
{
    Folded made;
    made.title = clip.title.value_or(QString());
    made.text = clip.text.value_or(QString());
    made.ocrText = clip.ocrText.value_or(QString());
    made.sourceName = clip.sourceName.value_or(QString());
    made.filePaths = clip.filePaths.value_or(QStringList());
    made.tagNames = tagNames;

    QStringList parts{made.title, made.text, made.ocrText, made.sourceName};
    parts.append(made.filePaths);
    parts.append(tagNames);
    qsizetype total = 0;
    for (const QString &part : std::as_const(parts))
        total += part.size() + 1;
    made.bytes.reserve(total);
    made.ascii = true;
    for (const QString &part : std::as_const(parts)) {
        if (!appendAsciiFolded(made.bytes, part)) {
            made.ascii = false;
            break;
        }
        made.bytes.append('\n');
    }
    if (!made.ascii) {
        made.bytes = QByteArray();
        made.folded = ClipFactory::foldForSearch(parts.join(QLatin1Char('\n')));
    }
    return made;
}

bool ClipboardHistorySearch::unchanged(const Folded &kept, const Clip &clip, const QString &tagNames)
{
    return same(kept.title, clip.title.value_or(QString())) && same(kept.text, clip.text.value_or(QString()))
           && same(kept.ocrText, clip.ocrText.value_or(QString()))
           && same(kept.sourceName, clip.sourceName.value_or(QString()))
           && sameList(kept.filePaths, clip.filePaths.value_or(QStringList())) && kept.tagNames == tagNames;
}

const ClipboardHistorySearch::Folded &ClipboardHistorySearch::folded(const Clip &clip, const QString &tagNames)
{
    auto kept = m_folded.find(clip.id);
    if (kept != m_folded.end() && unchanged(*kept, clip, tagNames))
        return *kept;
    return *m_folded.insert(clip.id, fold(clip, tagNames));
}

QList<Clip> ClipboardHistorySearch::results(const QList<Clip> &clips, const QList<ClipTag> &tags,
                                            const ClipQuery &query)
{
    const QStringList words = ClipFactory::searchWords(query.text);
    QList<QByteArray> asciiWords;
    bool allAscii = true;
    for (const QString &word : words) {
        QByteArray bytes;
        if (appendAsciiFolded(bytes, word))
            asciiWords.append(bytes);
        else
            allAscii = false;
    }
    QHash<QUuid, QString> tagNames;
    for (const ClipTag &tag : tags)
        tagNames.insert(tag.id, tag.name);

    QList<Clip> found;
    for (const Clip &clip : clips) {
        if (!ClipFactory::passesFilters(clip, query))
            continue;
        if (words.isEmpty()) {
            found.append(clip);
            continue;
        }
        QStringList names;
        for (const QUuid &tagID : clip.tagIDs) {
            const auto name = tagNames.constFind(tagID);
            if (name != tagNames.cend())
                names.append(*name);
        }
        const Folded &text = folded(clip, names.join(QLatin1Char('\n')));
        bool all = true;
        if (text.ascii) {
            // A folded word that is not ASCII can't be in an ASCII text.
            all = allAscii && std::all_of(asciiWords.begin(), asciiWords.end(),
                                          [&](const QByteArray &word) { return text.bytes.contains(word); });
        } else {
            all = std::all_of(words.begin(), words.end(), [&](const QString &word) { return text.folded.contains(word); });
        }
        if (all)
            found.append(clip);
    }
    return found;
}

void ClipboardHistorySearch::retain(const QList<Clip> &clips)
{
    if (m_folded.size() <= clips.size())
        return;
    QSet<QUuid> ids;
    ids.reserve(clips.size());
    for (const Clip &clip : clips)
        ids.insert(clip.id);
    for (auto it = m_folded.begin(); it != m_folded.end();) {
        if (ids.contains(it.key()))
            ++it;
        else
            it = m_folded.erase(it);
    }
}
