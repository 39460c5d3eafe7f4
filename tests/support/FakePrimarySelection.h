#pragma once

#include "platform/desktop/PrimarySelection.h"

// A selection that holds whatever the test put there; read() copies it.
class FakePrimarySelection : public PrimarySelection
{
public:
    std::unique_ptr<QMimeData> read() const override
    {
        if (formats.isEmpty())
            return nullptr;
        auto copy = std::make_unique<QMimeData>();
        for (auto it = formats.cbegin(); it != formats.cend(); ++it)
            copy->setData(it.key(), it.value());
        return copy;
    }

    QMap<QString, QByteArray> formats;
};
