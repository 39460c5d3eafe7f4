#include "shelf/views/ShelfNameField.h"

#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfViewState.h"

ShelfNameField::ShelfNameField(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services,
                               const QFont &font, QWidget *parent)
    : QToolButton(parent), m_shelf(&shelf), m_state(&state), m_services(std::move(services))
{
    setFont(font);
    setAutoRaise(true);
    connect(&shelf, &ShelfStore::nameChanged, this, &ShelfNameField::refresh);
    connect(&shelf, &ShelfStore::itemsChanged, this, &ShelfNameField::refresh);
    refresh();
}

void ShelfNameField::refresh()
{
    if (m_shelf)
        setText(m_shelf->displayName());
}
