/*
 * Queues scan batches and counts their files, with one promise per holding period that finish()
 * completes to wake the walks waiting on released(). The caller empties the queue with takeFirst()
 * before release(), which does nothing while a batch is left.
 */
#include "app/HeldBatches.h"

#include <utility>

HeldBatches::HeldBatches(qsizetype maxFiles) : m_maxFiles(maxFiles) { }

HeldBatches::~HeldBatches()
{
    // A walk still waiting resumes (its future ends) and finds its handler gone.
    finish();
}

void HeldBatches::hold()
{
    // A second call must keep the current promise, because walks may already wait on its future.
    if (m_holding)
        return;
    m_holding = true;
    m_released = std::make_unique<QPromise<void>>();
    m_released->start();
}

bool HeldBatches::keep(IndexBatch batch)
{
    m_files += batch.files.size();
    m_batches.push_back(std::move(batch));
    // The batch is kept even when this is false: 19,000 files plus 1,500 make 20,500, past 20,000.
    return m_files < m_maxFiles;
}

std::optional<IndexBatch> HeldBatches::takeFirst()
{
    if (m_batches.empty())
        return std::nullopt;
    IndexBatch batch = std::move(m_batches.front());
    m_batches.pop_front();
    m_files -= batch.files.size();
    return batch;
}

void HeldBatches::release()
{
    if (m_batches.empty())
        finish();
}

void HeldBatches::drop()
{
    m_batches.clear();
    m_files = 0;
    finish();
}

QFuture<void> HeldBatches::released() const
{
    return m_released ? m_released->future() : QtFuture::makeReadyFuture();
}

void HeldBatches::finish()
{
    m_holding = false;
    if (m_released) {
        m_released->finish();
        m_released.reset();
    }
}
