#include "shelf/views/ShelfActionsMenu.h"

#include "shelf/model/ShelfStore.h"

ShelfActionsMenu::ShelfActionsMenu(ShelfStore &shelf, ShelfViewServices services, std::function<void()> expand,
                                   QWidget *parent)
    : QToolButton(parent), m_shelf(&shelf), m_services(std::move(services)), m_expand(std::move(expand))
{
    setText(QStringLiteral("…"));
    setAccessibleName(QStringLiteral("Shelf actions"));
    setAutoRaise(true);
}
