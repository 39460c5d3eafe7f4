#pragma once

#include <QPointer>
#include <QToolButton>

#include <functional>

#include "shelf/views/ShelfViewServices.h"

class ShelfStore;

// A shelf's "…" button and its menu. `expand` is given by the compact card and missing in the
// expanded header.
class ShelfActionsMenu : public QToolButton
{
    Q_OBJECT

public:
    ShelfActionsMenu(ShelfStore &shelf, ShelfViewServices services, std::function<void()> expand = {},
                     QWidget *parent = nullptr);

private:
    QPointer<ShelfStore> m_shelf;
    ShelfViewServices m_services;
    std::function<void()> m_expand;
};
