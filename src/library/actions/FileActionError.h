#pragma once

#include "platform/core/AppError.h"

#include <QString>

// The failures of the file actions, each with the text the library shows for it.
class FileActionError : public AppError
{
public:
    enum class Kind {
        missing,        // nothing is at the path any more
        changed,        // size or modification date differ from the indexed ones
        trashFailed,    // the Trash refused; carries the system's reason
        putBackBlocked, // something is at the former path; carries its last component
        openFailed,     // no application could open the file
    };

    static FileActionError missing() { return FileActionError(Kind::missing); }
    static FileActionError changed() { return FileActionError(Kind::changed); }
    static FileActionError trashFailed(const QString &reason) { return FileActionError(Kind::trashFailed, reason); }
    static FileActionError putBackBlocked(const QString &fileName)
    {
        return FileActionError(Kind::putBackBlocked, fileName);
    }
    static FileActionError openFailed() { return FileActionError(Kind::openFailed); }

    Kind kind() const { return m_kind; }
    // The reason of trashFailed or the file name of putBackBlocked; empty otherwise.
    QString detail() const { return m_detail; }
    // The user-facing text.
    QString message() const override;

    bool operator==(const FileActionError &other) const { return m_kind == other.m_kind && m_detail == other.m_detail; }

private:
    explicit FileActionError(Kind kind, QString detail = {});

    Kind m_kind;
    QString m_detail;
};
