#pragma once

#include "platform/core/AppError.h"

#include <QString>

// Why the clipboard history or one of its images could not be written.
class ClipboardStorageError : public AppError
{
public:
    enum class Reason {
        cannotCreateFolder, // the history folder or its image folder
        cannotWrite,        // the file itself (full disk, no permission, ...)
    };

    ClipboardStorageError(Reason reason, const QString &name, const QString &detail = {});

    Reason reason() const { return m_reason; }
    QString message() const override { return m_message; }

private:
    Reason m_reason;
    QString m_message;
};
