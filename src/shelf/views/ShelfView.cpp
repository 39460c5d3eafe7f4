#include "shelf/views/ShelfView.h"

#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfViewState.h"

ShelfView::ShelfView(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services,
                     std::function<void()> collapse, QWidget *parent)
    : QWidget(parent), m_shelf(&shelf), m_state(&state), m_services(std::move(services)),
      m_collapse(std::move(collapse))
{
}
