#pragma once

#include "platform/core/WorkerPool.h"
#include "shelf/recipes/RecipeCancelled.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs a job of a recipe run (file copies, writes, a user's script) on `pool` and resumes the
// awaiting coroutine on its own thread with the job's value, or rethrows there what the job
// threw. The job must own everything it uses. A job the pool drops (it is shutting down) ends
// the run as cancelled.
template <typename Job, typename Result = std::invoke_result_t<Job>>
QCoro::Task<Result> offThread(WorkerPool &pool, Job job)
{
    using Outcome = std::pair<std::optional<Result>, std::exception_ptr>;
    QFuture<Outcome> running = pool.run([job = std::move(job)]() mutable {
        try {
            return Outcome{job(), nullptr};
        } catch (...) {
            return Outcome{std::nullopt, std::current_exception()};
        }
    });
    co_await QFuture<void>(running);
    if (running.isCanceled() || running.resultCount() == 0)
        throw RecipeCancelled();
    Outcome outcome = running.result();
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    co_return std::move(*outcome.first);
}
