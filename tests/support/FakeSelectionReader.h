#pragma once

#include "platform/x11/SelectionReader.h"

#include <QList>
#include <QPair>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <vector>

// A clipboard owner played by the test: the formats it offers with their bytes, in order of
// offer. It answers at once, or, while `silent`, keeps every request waiting until the test
// calls answerWaiting(). Records every request ("formats", "data text/plain").
class FakeSelectionReader : public SelectionReader
{
public:
    ~FakeSelectionReader() override { answerWaiting(); }

    // Replaces what the owner offers.
    void offer(QList<QPair<QString, QByteArray>> formats) { m_offered = std::move(formats); }

    QFuture<std::optional<QStringList>> formats(std::chrono::milliseconds) override
    {
        requests.append(QStringLiteral("formats"));
        QStringList names;
        for (const auto &entry : m_offered)
            names.append(entry.first);
        return answer<QStringList>(m_offered.isEmpty() ? std::nullopt : std::optional<QStringList>(names));
    }

    QFuture<std::optional<QByteArray>> data(const QString &format, std::chrono::milliseconds) override
    {
        requests.append(QStringLiteral("data ") + format);
        for (const auto &entry : m_offered) {
            if (entry.first == format)
                return answer<QByteArray>(entry.second);
        }
        return answer<QByteArray>(std::nullopt);
    }

    // Ends every waiting request with nothing, as a time-out does.
    void answerWaiting()
    {
        for (const auto &finish : m_waiting)
            finish();
        m_waiting.clear();
    }

    qsizetype waitingCount() const { return qsizetype(m_waiting.size()); }

    bool silent = false;
    QStringList requests;

private:
    template<typename T>
    QFuture<std::optional<T>> answer(std::optional<T> value)
    {
        auto promise = std::make_shared<QPromise<std::optional<T>>>();
        promise->start();
        QFuture<std::optional<T>> future = promise->future();
        if (silent) {
            m_waiting.push_back([promise] {
                promise->addResult(std::nullopt);
                promise->finish();
            });
        } else {
            promise->addResult(std::move(value));
            promise->finish();
        }
        return future;
    }

    QList<QPair<QString, QByteArray>> m_offered;
    std::vector<std::function<void()>> m_waiting;
};
