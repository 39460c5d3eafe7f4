#pragma once

#include "domain/IndexBatch.h"

#include <QFuture>
#include <QPromise>

#include <deque>
#include <memory>
#include <optional>

// Scan batches kept back while the library may not be written yet (the store's pages are still
// being checked at opening): the walks go on ahead, and the batches are handed on later in the
// order they came. Past a bound of files kept, a walk waits for the release instead of reading
// further ahead, so the memory held stays small whatever the size of the library.
class HeldBatches
{
public:
    explicit HeldBatches(qsizetype maxFiles = defaultMaxFiles);
    ~HeldBatches();
    HeldBatches(const HeldBatches &) = delete;
    HeldBatches &operator=(const HeldBatches &) = delete;

    // About 16 MB of scanned files, a seventh of a second of walking. Memory that the walk's
    // threads filled and another thread freed mostly stays with the process: 100,000 files
    // held at opening left a library of a million files some 85 MB larger once settled.
    static constexpr qsizetype defaultMaxFiles = 20'000;

    // Keeps the batches from now on, until release() or drop().
    void hold();
    bool holding() const { return m_holding; }
    // Keeps the batch; false once the files kept have reached the bound, when its walk should
    // wait for released() before going on.
    bool keep(IndexBatch batch);
    // The first batch kept, taken out; none when no batch is kept.
    std::optional<IndexBatch> takeFirst();
    bool isEmpty() const { return m_batches.empty(); }
    // Ends holding, once every batch kept has been taken: the walks waiting go on.
    void release();
    // Forgets the batches kept and ends holding.
    void drop();
    // Finishes when holding ends (at once when it is not holding).
    QFuture<void> released() const;

private:
    void finish();

    const qsizetype m_maxFiles;
    std::deque<IndexBatch> m_batches;
    qsizetype m_files = 0;
    bool m_holding = false;
    std::unique_ptr<QPromise<void>> m_released;
};
