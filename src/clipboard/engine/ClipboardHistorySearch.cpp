/*
 * Decides which clips match a query by looking for its words in one folded text per clip, built
 * from the clip's strings and tag names and cached by clip id. results() and searchAway() take the
 * same route: split the query, return the whole list when nothing narrows it, filter, then search
 * the folded text. The first fills m_folded and m_folding itself; the second runs on a worker with
 * copies of both tables, and resultsLater() stores what it folded. A cached text is used only
 * after unchanged() has compared its inputs with the clip, so editing a clip or tag needs no
 * explicit invalidation.
 */
#include "clipboard/engine/ClipboardHistorySearch.h"

#include "clipboard/engine/ClipFactory.h"
#include "platform/core/WorkerPool.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// The same string: the same shared buffer (which can't have changed while it is kept here),
// else equal contents.
bool same(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    // A null and an empty string compare equal, so callers can pass QString() for a missing value.
    return a.constData() == b.constData() || a == b;
}

// Order counts: the same paths in another order are a change.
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
    // Grown once and written in place; the new bytes stay uninitialized until the loop reaches
    // them, so after an early return the tail is garbage.
    bytes.resize(start + text.size());
    char *out = bytes.data() + start;
    const auto *in = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = in[i];
        // Surrogate halves are above 0x7F too, so whatever passes takes exactly one byte.
        if (c >= 0x80)
            return false;
        // Only A to Z move: 'Q' (0x51) becomes 0x71, 'q'; digits, signs and line feeds stay as
        // they are.
        out[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    return true;
}

} // namespace

ClipboardHistorySearch::ClipboardHistorySearch(WorkerPool &cpu) : m_cpu(cpu)
{ }

// The watchers are children of this object and go with it, so no callback arrives afterwards; a
// search's promise goes with its watcher, which cancels the future handed out.
ClipboardHistorySearch::~ClipboardHistorySearch() = default;

// Takes the strings without folding them. They share the clip's buffers, which is what lets same()
// settle a later check by pointer.
ClipboardHistorySearch::Folded ClipboardHistorySearch::inputsOf(const Clip &clip, const QString &tagNames)
{
    Folded made;
    made.title = clip.title.value_or(QString());
    made.text = clip.text.value_or(QString());
    made.ocrText = clip.ocrText.value_or(QString());
    made.sourceName = clip.sourceName.value_or(QString());
    made.filePaths = clip.filePaths.value_or(QStringList());
    made.tagNames = tagNames;
    return made;
}

// Line feeds part the strings, so a word can't match across two of them: title "ab" and text "cd"
// don't contain "bc".
void ClipboardHistorySearch::fold(Folded &made)
{
    QStringList parts{made.title, made.text, made.ocrText, made.sourceName};
    parts.append(made.filePaths);
    parts.append(made.tagNames);
    // The exact size, with a line feed for each part: title "Log" and text "Error" with the rest
    // empty and no paths give 8 characters and 5 line feeds, 13 bytes. Reserving it spares a long
    // text repeated reallocation.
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
        // Frees the half-filled buffer; one non-ASCII character anywhere sends all the parts
        // through the full folding together.
        made.bytes = QByteArray();
        made.folded = ClipFactory::foldForSearch(parts.join(QLatin1Char('\n')));
    }
}

// Covers exactly the strings that inputsOf() takes; a string added there must be compared here
// too, or edits to it would leave an old text in use. Pinning a clip, for one, doesn't cause a new
// fold. The tag names are joined afresh for each check, so they are compared by content.
bool ClipboardHistorySearch::unchanged(const Folded &kept, const Clip &clip, const QString &tagNames)
{
    return same(kept.title, clip.title.value_or(QString())) && same(kept.text, clip.text.value_or(QString()))
           && same(kept.ocrText, clip.ocrText.value_or(QString()))
           && same(kept.sourceName, clip.sourceName.value_or(QString()))
           && sameList(kept.filePaths, clip.filePaths.value_or(QStringList())) && kept.tagNames == tagNames;
}

// Names follow the order of the clip's tag ids, and an id without a tag in the table is skipped.
// Renaming a tag changes this string and so makes the texts of its clips stale.
QString ClipboardHistorySearch::tagNamesOf(const Clip &clip, const QHash<QUuid, QString> &tagNames)
{
    QStringList names;
    for (const QUuid &tagID : clip.tagIDs) {
        const auto name = tagNames.constFind(tagID);
        if (name != tagNames.cend())
            names.append(*name);
    }
    return names.join(QLatin1Char('\n'));
}

// On false nothing was started or stored, and the caller folds the text itself. The title counts
// here but not in prepare(), so a title of 144 characters with a text of 262000 reaches the 262144
// limit only here.
bool ClipboardHistorySearch::foldLater(const QUuid &id, const Folded &inputs)
{
    if (inputs.title.size() + inputs.text.size() + inputs.ocrText.size() < backgroundLength)
        return false;
    m_folded.remove(id);
    // The job owns its inputs and fold() is static, so it can go on after this object is gone.
    const QFuture<Folded> result = m_cpu.run([made = inputs]() mutable {
        fold(made);
        return made;
    });
    // Tells apart two folds of one clip: if fold 7 ends after an edit has started fold 8,
    // takeFolded() finds serial 8 in the table and ignores 7.
    const quint64 serial = ++m_serial;
    m_folding.insert(id, Folding{inputs, result, serial});
    auto *watcher = new QFutureWatcher<Folded>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, serial] {
        watcher->deleteLater();
        takeFolded(id, serial);
    });
    // Set after connecting, so that a job that has already finished is still reported.
    watcher->setFuture(result);
    return true;
}

void ClipboardHistorySearch::prepare(const QList<Clip> &clips, const QList<ClipTag> &tags)
{
    const QHash<QUuid, QString> tagNames = tagNameTable(tags);
    for (const Clip &clip : clips) {
        // The cheap length test comes first, so short clips cost no joining of tag names.
        if (clip.text.value_or(QString()).size() + clip.ocrText.value_or(QString()).size() < backgroundLength)
            continue;
        const QString names = tagNamesOf(clip, tagNames);
        const auto kept = m_folded.constFind(clip.id);
        if (kept != m_folded.cend() && unchanged(*kept, clip, names))
            continue;
        const auto folding = m_folding.constFind(clip.id);
        // Without this check, each call made while a worker is busy would start the same fold
        // again.
        if (folding != m_folding.cend() && unchanged(folding->inputs, clip, names))
            continue;
        foldLater(clip.id, inputsOf(clip, names));
    }
}

// The reference points into m_folded and holds only until that table next changes, so use it
// before folding another clip.
const ClipboardHistorySearch::Folded &ClipboardHistorySearch::folded(const Clip &clip, const QString &tagNames)
{
    const auto kept = m_folded.constFind(clip.id);
    if (kept != m_folded.cend() && unchanged(*kept, clip, tagNames))
        return *kept;

    auto folding = m_folding.find(clip.id);
    // A fold in progress for older strings is no use; foldLater() puts a new one in its place.
    if (folding == m_folding.end() || !unchanged(folding->inputs, clip, tagNames)) {
        Folded made = inputsOf(clip, tagNames);
        if (!foldLater(clip.id, made)) {
            fold(made);
            return *m_folded.insert(clip.id, std::move(made));
        }
        // Looked up again, as the insertion in foldLater() invalidates the earlier iterator.
        folding = m_folding.find(clip.id);
    }
    // A search that comes before the worker is done waits for it; a fold the executor dropped
    // (it shuts down) is made here.
    folding->result.waitForFinished();
    Folded ready = folding->inputs;
    // Checked before result(), which needs a result to be there.
    if (folding->result.isCanceled() || folding->result.resultCount() == 0)
        fold(ready);
    else
        ready = folding->result.result();
    // With the entry gone, the watcher's later call to takeFolded() finds nothing to do. The text
    // was copied out beforehand.
    m_folding.erase(folding);
    return *m_folded.insert(clip.id, ready);
}

void ClipboardHistorySearch::takeFolded(const QUuid &id, quint64 serial)
{
    const auto folding = m_folding.find(id);
    // A newer fold of the same clip replaced this one, a search took it, or the clip is gone.
    if (folding == m_folding.end() || folding->serial != serial)
        return;
    // Dropped by the executor at shutdown: a search folds it when it needs it.
    if (!folding->result.isCanceled() && folding->result.resultCount() > 0)
        m_folded.insert(id, folding->result.result());
    // Removed with or without a result, so isFolding() doesn't stay true for a dropped job.
    m_folding.erase(folding);
}

// Keeps the words both as strings and as bytes, so that each text is searched in the form it is
// stored in. The words must already be folded the way the texts are.
class ClipboardHistorySearch::Words
{
public:
    explicit Words(const QStringList &words) : m_words(words)
    {
        for (const QString &word : words) {
            QByteArray bytes;
            if (appendAsciiFolded(bytes, word))
                m_ascii.append(bytes);
            else
                m_allAscii = false;
        }
    }

    bool isEmpty() const { return m_words.isEmpty(); }

    // Words match as substrings, in any order: "err" is found in "error".
    bool allIn(const Folded &text) const
    {
        if (text.ascii) {
            // A folded word that is not ASCII can't be in an ASCII text.
            return m_allAscii && std::all_of(m_ascii.begin(), m_ascii.end(),
                                             [&](const QByteArray &word) { return text.bytes.contains(word); });
        }
        // All the words are tried as strings here, since a text with other characters can still
        // hold ASCII words.
        return std::all_of(m_words.begin(), m_words.end(),
                           [&](const QString &word) { return text.folded.contains(word); });
    }

private:
    QStringList m_words;
    QList<QByteArray> m_ascii;
    bool m_allAscii = true;
};

QHash<QUuid, QString> ClipboardHistorySearch::tagNameTable(const QList<ClipTag> &tags)
{
    QHash<QUuid, QString> tagNames;
    for (const ClipTag &tag : tags)
        tagNames.insert(tag.id, tag.name);
    return tagNames;
}

// Has to name each filter that passesFilters() applies: a query using only a filter left out here
// would get the whole list back.
bool ClipboardHistorySearch::narrows(const ClipQuery &query, const QStringList &words)
{
    return !words.isEmpty() || query.kind || query.detection || query.sourceBundleID || query.tagID
           || query.pinnedOnly;
}

QList<Clip> ClipboardHistorySearch::results(const QList<Clip> &clips, const QList<ClipTag> &tags,
                                            const ClipQuery &query)
{
    const QStringList searched = ClipFactory::searchWords(query.text);
    // Nothing to look for: the list itself, shared rather than copied clip by clip.
    if (!narrows(query, searched))
        return clips;
    const Words words(searched);
    const QHash<QUuid, QString> tagNames = tagNameTable(tags);

    QList<Clip> found;
    for (const Clip &clip : clips) {
        // Filters run first, so a clip they reject is never folded.
        if (!ClipFactory::passesFilters(clip, query))
            continue;
        // A query with filters but no words folds nothing either.
        if (words.isEmpty() || words.allIn(folded(clip, tagNamesOf(clip, tagNames))))
            found.append(clip);
    }
    return found;
}

QFuture<std::optional<QList<Clip>>> ClipboardHistorySearch::resultsLater(const QList<Clip> &clips,
                                                                         const QList<ClipTag> &tags,
                                                                         const ClipQuery &query)
{
    // Raising the shared counter is what tells older searches to stop.
    const quint64 serial = ++*m_latestSearch;
    // Everything handed over is implicitly shared: the worker reads it while the GUI thread
    // goes on with copies of its own.
    QFuture<Outcome> work = m_cpu.run([clips, tagNames = tagNameTable(tags), query, kept = m_folded,
                                       folding = m_folding, latest = m_latestSearch, serial] {
        // The job holds the counter through its own shared pointer, so the reference stays valid
        // even when this object is gone.
        return searchAway(clips, tagNames, query, kept, folding, *latest, serial);
    });
    // A watcher rather than a continuation: Qt 6.4 may run a continuation attached to a future
    // that finishes on another thread at that moment twice, and aborts when its context is gone.
    // The promise, dropped with the watcher unfinished, cancels the future it gave.
    auto promise = std::make_shared<QPromise<std::optional<QList<Clip>>>>();
    promise->start();
    auto *watcher = new QFutureWatcher<Outcome>(this);
    // QPromise can't be copied, so the slot shares it through a pointer.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, promise] {
        watcher->deleteLater();
        const QFuture<Outcome> done = watcher->future();
        if (done.isCanceled() || done.resultCount() == 0) {
            promise->addResult(std::nullopt);
            promise->finish();
            return;
        }
        // An overtaken search also brings back the texts it folded before it stopped, so that work
        // isn't lost.
        Outcome outcome = done.result();
        // Kept for the next search, unless the clip changed again and is being folded anew.
        for (auto &[id, made] : outcome.fresh) {
            if (!m_folding.contains(id))
                m_folded.insert(id, std::move(made));
        }
        promise->addResult(std::move(outcome.found));
        promise->finish();
    });
    watcher->setFuture(work);
    return promise->future();
}

ClipboardHistorySearch::Outcome ClipboardHistorySearch::searchAway(const QList<Clip> &clips,
                                                                   const QHash<QUuid, QString> &tagNames,
                                                                   const ClipQuery &query,
                                                                   const QHash<QUuid, Folded> &kept,
                                                                   const QHash<QUuid, Folding> &folding,
                                                                   const std::atomic<quint64> &latest, quint64 serial)
{
    // `found` stays unset until the loop has ended: unset means overtaken, while an empty list
    // means that nothing matched.
    Outcome outcome;
    const QStringList searched = ClipFactory::searchWords(query.text);
    if (!narrows(query, searched)) {
        outcome.found = clips;
        return outcome;
    }
    const Words words(searched);
    QList<Clip> found;
    // Counts clips since the last look at the counter: 1000 short clips give looks at the 256th,
    // 512th and 768th. A long text gets a look of its own, as folding or searching it takes
    // longer.
    qsizetype sinceLook = 0;
    for (const Clip &clip : clips) {
        // A newer search makes this one moot: it stops between clips.
        if (++sinceLook == 256 || clip.text.value_or(QString()).size() >= backgroundLength) {
            sinceLook = 0;
            // Relaxed is enough, since no other data is passed through the counter; seeing a new
            // value late only costs a few more clips.
            if (latest.load(std::memory_order_relaxed) != serial)
                return outcome;
        }
        if (!ClipFactory::passesFilters(clip, query))
            continue;
        if (words.isEmpty()) {
            found.append(clip);
            continue;
        }
        const QString names = tagNamesOf(clip, tagNames);
        const Folded *text = nullptr;
        const auto keptText = kept.constFind(clip.id);
        // Declared outside the branches because `text` may point into it until the words have been
        // looked for.
        std::optional<Folded> made;
        if (keptText != kept.cend() && unchanged(*keptText, clip, names)) {
            text = &*keptText;
        } else if (const auto pending = folding.constFind(clip.id);
                   pending != folding.cend() && unchanged(pending->inputs, clip, names)) {
            // Being folded on the executor since the clip came: waited for, not folded twice.
            QFuture<Folded> result = pending->result;
            result.waitForFinished();
            if (!result.isCanceled() && result.resultCount() > 0) {
                // Not added to `fresh`: takeFolded() brings the same result into the cache.
                made = result.result();
            } else {
                made = pending->inputs;
                fold(*made);
            }
            text = &*made;
        } else {
            made = inputsOf(clip, names);
            fold(*made);
            outcome.fresh.append({clip.id, *made});
            text = &*made;
        }
        if (words.allIn(*text))
            found.append(clip);
    }
    outcome.found = std::move(found);
    return outcome;
}

void ClipboardHistorySearch::retain(const QList<Clip> &clips)
{
    // Leftovers are tolerated until the entries outnumber the clips: with 500 clips, 500 entries
    // return at once and 501 start the sweep.
    if (m_folded.size() + m_folding.size() <= clips.size())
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
    // Erasing an entry doesn't stop its job; takeFolded() later finds no entry and discards the
    // result.
    for (auto it = m_folding.begin(); it != m_folding.end();) {
        if (ids.contains(it.key()))
            ++it;
        else
            it = m_folding.erase(it);
    }
}
