#pragma once

#include "views/shell/ShelfInboxControl.h"

// Stands in for the shelf inbox until the shelves take what is opened: logs what arrives.
class LoggingShelfInbox : public ShelfInboxControl
{
public:
    void receive(const QList<QUrl> &urls) override;
    void handleGetURL(const QString &text) override;
};
