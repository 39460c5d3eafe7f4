#pragma once

#include <QFont>
#include <QPointer>
#include <QToolButton>

#include "shelf/views/ShelfViewServices.h"

class ShelfStore;
class ShelfViewState;

// A shelf's name as a small button; a click opens the editor of the name, colour and pin. The
// editor is open while the shared state's `renaming` is set.
class ShelfNameField : public QToolButton
{
    Q_OBJECT

public:
    ShelfNameField(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services, const QFont &font,
                   QWidget *parent = nullptr);

private:
    void refresh();

    QPointer<ShelfStore> m_shelf;
    QPointer<ShelfViewState> m_state;
    ShelfViewServices m_services;
};
