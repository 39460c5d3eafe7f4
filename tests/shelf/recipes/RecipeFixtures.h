#pragma once

#include "platform/core/AppError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QString>

#include <exception>
#include <optional>
#include <variant>

// What the recipe tests share: waiting for a run, and small files.
namespace RecipeFixtures {

// The task's value, or the text of what it threw.
template <typename T>
std::variant<T, QString> outcome(QCoro::Task<T> task)
{
    std::optional<QString> failure;
    auto guarded = [](QCoro::Task<T> inner, std::optional<QString> *caught) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(inner);
        } catch (const std::exception &error) {
            *caught = AppError::textOf(error);
        }
        co_return std::nullopt;
    };
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task), &failure));
    if (failure)
        return *failure;
    return *result;
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace RecipeFixtures
