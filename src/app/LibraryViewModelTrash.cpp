// Move to the Trash with undo, forwarded to the part that does it.

#include "app/LibraryViewModel.h"

#include "app/SelectionModel.h"
#include "app/TrashController.h"

void LibraryViewModel::requestTrashSelected()
{
    m_trash->requestTrashSelected();
}

QCoro::Task<> LibraryViewModel::moveToTrash(QList<QUuid> fileIDs)
{
    return m_trash->moveToTrash(std::move(fileIDs));
}

QCoro::Task<> LibraryViewModel::undoTrash()
{
    return m_trash->undoTrash();
}

std::chrono::milliseconds LibraryViewModel::trashDropDuration() const
{
    return m_trash->trashDropDuration();
}
