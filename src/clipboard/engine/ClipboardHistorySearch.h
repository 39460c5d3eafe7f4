#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/engine/ClipQuery.h"
#include "clipboard/engine/ClipTag.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

class WorkerPool;

// The history's search: which clips pass a query's filters and contain all of its words,
// folding case, diacritics and width. Each clip's searchable text is folded once and kept with
// the strings it was made of; it is made anew only when one of them changes (the clip's own
// strings are shared, so telling an unchanged one is a pointer comparison, even for a copied
// log of many megabytes). A text of plain ASCII is kept as bytes, half the size, and searched
// byte-wise. A long text (a copied log) is folded on the CPU executor it is given, as soon as
// prepare() sees it; a search that comes before it is ready waits for it (and folds it itself
// when the executor dropped it at shutdown). A search can also run on the CPU executor
// (resultsLater()), over the texts folded so far: what it folds there is kept once it is back.
// Called on the GUI thread only.
class ClipboardHistorySearch : public QObject
{
    Q_OBJECT

public:
    // Texts from this many characters on are folded away from the GUI thread.
    static constexpr qsizetype backgroundLength = 256 * 1024;

    // Long texts are folded on `cpu`, which outlives the search.
    explicit ClipboardHistorySearch(WorkerPool &cpu);
    ~ClipboardHistorySearch() override;

    // The clips (in their order) that match the query.
    QList<Clip> results(const QList<Clip> &clips, const QList<ClipTag> &tags, const ClipQuery &query);
    // The same search on the CPU executor, over the clips as they are now; the GUI thread only
    // hands over the lists (shared, not copied) and takes back what the worker folded. A newer
    // call makes an older search still running stop early: its future then gives nothing, as
    // does one the executor dropped at shutdown (cancelled).
    QFuture<std::optional<QList<Clip>>> resultsLater(const QList<Clip> &clips, const QList<ClipTag> &tags,
                                                     const ClipQuery &query);
    // Starts folding the long texts among the clips on the worker thread.
    void prepare(const QList<Clip> &clips, const QList<ClipTag> &tags);
    // Whether a text is still being folded on the worker thread.
    bool isFolding() const { return !m_folding.isEmpty(); }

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

    struct Folding
    {
        Folded inputs;
        QFuture<Folded> result;
        quint64 serial = 0;
    };

    // What a search on the worker gives back: the matches (none when a newer search overtook
    // it) and the texts it had to fold itself.
    struct Outcome
    {
        std::optional<QList<Clip>> found;
        QList<std::pair<QUuid, Folded>> fresh;
    };

    // The words of a query, folded, and whether a folded text holds them all.
    class Words;

    // The clip's folded text, waiting for the worker thread when it is folding it.
    const Folded &folded(const Clip &clip, const QString &tagNames);
    // Starts folding a long text on the worker thread; false for a short one.
    bool foldLater(const QUuid &id, const Folded &inputs);
    static QString tagNamesOf(const Clip &clip, const QHash<QUuid, QString> &tagNames);
    static bool unchanged(const Folded &kept, const Clip &clip, const QString &tagNames);
    static QHash<QUuid, QString> tagNameTable(const QList<ClipTag> &tags);
    // Whether the query asks for anything but the whole list.
    static bool narrows(const ClipQuery &query, const QStringList &words);
    // The search of resultsLater(), on the worker: the texts folded before it started, waiting
    // for those being folded, folding the others itself; stops early once `latest` moves on.
    static Outcome searchAway(const QList<Clip> &clips, const QHash<QUuid, QString> &tagNames, const ClipQuery &query,
                              const QHash<QUuid, Folded> &kept, const QHash<QUuid, Folding> &folding,
                              const std::atomic<quint64> &latest, quint64 serial);
    static Folded inputsOf(const Clip &clip, const QString &tagNames);
    static void fold(Folded &made);
    void takeFolded(const QUuid &id, quint64 serial);

    QHash<QUuid, Folded> m_folded;
    QHash<QUuid, Folding> m_folding;
    quint64 m_serial = 0;
    // The newest search on the worker, shared with the searches running there.
    const std::shared_ptr<std::atomic<quint64>> m_latestSearch = std::make_shared<std::atomic<quint64>>(0);
    WorkerPool &m_cpu;
};
