#pragma once

#include <QList>

#include <optional>

#include "platform/desktop/FolderChooser.h"

// A folder chooser that answers at once with a fixed choice and records every request.
class FakeFolderChooser : public FolderChooser
{
public:
    explicit FakeFolderChooser(std::optional<QString> answer = std::nullopt) : m_answer(std::move(answer)) { }

    QFuture<std::optional<QString>> chooseFolder(const Request &request) override
    {
        m_requests.append(request);
        return QtFuture::makeReadyFuture(m_answer);
    }

    void setAnswer(std::optional<QString> answer) { m_answer = std::move(answer); }
    const QList<Request> &requests() const { return m_requests; }

private:
    std::optional<QString> m_answer;
    QList<Request> m_requests;
};
