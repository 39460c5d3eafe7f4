#pragma once

#include <QPointer>
#include <QToolButton>

#include <functional>

#include "shelf/views/ShelfViewServices.h"

class QMenu;
class ShelfStore;

// A shelf's "…" button and its menu: "Export…" (only where `expand` is given: the compact card
// passes it, the expanded header doesn't), the "Actions" submenu of the user's recipes and
// "Edit Actions…", "Share…" (e-mail or copy what a drag out would hand on), "Paste" and
// "Clear Shelf". The menu is built afresh from the shelf each time it opens.
class ShelfActionsMenu : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int kSide = 24;

    ShelfActionsMenu(ShelfStore &shelf, ShelfViewServices services, std::function<void()> expand = {},
                     QWidget *parent = nullptr);

    // Fills the menu from the shelf's state now (what opening it does).
    void rebuild();

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void share(QMenu *menu);

    QPointer<ShelfStore> m_shelf;
    ShelfViewServices m_services;
    std::function<void()> m_expand;
};
