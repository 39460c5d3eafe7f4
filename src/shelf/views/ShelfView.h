#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "shelf/views/ShelfViewServices.h"

class ShelfStore;
class ShelfViewState;

// The expanded face of a shelf: its header, the grid of item tiles and the export footer.
class ShelfView : public QWidget
{
    Q_OBJECT

public:
    ShelfView(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services, std::function<void()> collapse,
              QWidget *parent = nullptr);

private:
    QPointer<ShelfStore> m_shelf;
    QPointer<ShelfViewState> m_state;
    ShelfViewServices m_services;
    std::function<void()> m_collapse;
};
