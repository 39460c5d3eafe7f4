#pragma once

#include <QFuture>
#include <QString>

#include <optional>

// Asks the user for one folder.
class FolderChooser
{
public:
    struct Request
    {
        QString prompt;                     // the title of the button that confirms the choice
        QString message;                    // what the dialog tells the user
        std::optional<QString> startFolder; // the folder shown first; the system's choice when none
        bool operator==(const Request &) const = default;
    };

    virtual ~FolderChooser() = default;

    // Shows the dialog on the GUI thread and returns at once. The future gives the absolute
    // path of the chosen folder, or nothing when the user cancels or confirms without a folder.
    virtual QFuture<std::optional<QString>> chooseFolder(const Request &request) = 0;
};
