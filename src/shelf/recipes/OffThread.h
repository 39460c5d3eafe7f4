#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs a job of a recipe run (file copies, writes, a user's script) on the shared pool and
// resumes the awaiting coroutine on its own thread with the job's value, or rethrows there what
// the job threw. The job must own everything it uses.
template <typename Job, typename Result = std::invoke_result_t<Job>>
QCoro::Task<Result> offThread(Job job)
{
    using Outcome = std::pair<std::optional<Result>, std::exception_ptr>;
    QFuture<Outcome> running = QtConcurrent::run(QThreadPool::globalInstance(), [job = std::move(job)]() mutable {
        try {
            return Outcome{job(), nullptr};
        } catch (...) {
            return Outcome{std::nullopt, std::current_exception()};
        }
    });
    Outcome outcome = co_await running;
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    co_return std::move(*outcome.first);
}
