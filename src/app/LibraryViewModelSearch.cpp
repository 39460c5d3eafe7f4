// Search and navigation: the search field with its debounced parse, the chips, the sidebar's
// categories, tools and folders, and the sort order, forwarded to the parts that do them.

#include "app/LibraryViewModel.h"

#include "app/ReloadScheduler.h"
#include "app/SearchController.h"
#include "app/SelectionModel.h"
#include "library/catalog/FileRepository.h"

#include "app/LibraryNavigation.h"

void LibraryViewModel::updateSearch(const QString &text)
{
    m_search->updateSearch(text);
}

void LibraryViewModel::removeChip(const FilterChip &chip)
{
    m_search->removeChip(chip);
}

void LibraryViewModel::clearFilters()
{
    m_search->clearFilters();
}

void LibraryViewModel::selectCategory(FileCategory category)
{
    m_navigation->selectCategory(category);
}

void LibraryViewModel::selectTool(SidebarTool tool)
{
    m_navigation->selectTool(tool);
}

void LibraryViewModel::selectRoot(const FolderRoot &root)
{
    m_navigation->selectRoot(root);
}

void LibraryViewModel::showRecent(const QUuid &selecting)
{
    m_navigation->showRecent(selecting);
}

void LibraryViewModel::setSort(SortOption option)
{
    m_navigation->setSort(option);
}

QString LibraryViewModel::resultTitle() const
{
    return m_navigation->resultTitle();
}
