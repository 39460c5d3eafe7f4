#pragma once

#include "platform/desktop/SystemClipboard.h"

// A clipboard that keeps what was written in memory and counts the writes.
class FakeSystemClipboard : public SystemClipboard
{
public:
    void setMimeData(std::unique_ptr<QMimeData> data) override
    {
        m_data = std::move(data);
        ++writes;
    }

    const QMimeData *mimeData() const override { return m_data.get(); }

    int writes = 0;

private:
    std::unique_ptr<QMimeData> m_data;
};
