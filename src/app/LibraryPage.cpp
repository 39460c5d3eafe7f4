/*
 * Derives the visible page from navigation and search on each call and stores nothing. The
 * overloads taking LibraryState forward to those taking the state objects, which hold the rules.
 * Exactly one of the five answers is true for a given state, because the file browser is defined
 * as the absence of the other four.
 */
#include "app/LibraryPage.h"

#include "app/LibraryState.h"
#include "library/search/ParsedQuery.h"

bool LibraryPage::showsHomeDashboard(const LibraryState &state)
{
    return showsHomeDashboard(state.navigation(), state.results());
}

bool LibraryPage::showsCleanup(const LibraryState &state)
{
    return showsCleanup(state.navigation());
}

bool LibraryPage::showsDuplicates(const LibraryState &state)
{
    return showsDuplicates(state.navigation());
}

bool LibraryPage::showsDownloadedFrom(const LibraryState &state)
{
    return showsDownloadedFrom(state.navigation());
}

bool LibraryPage::showsFileBrowser(const LibraryState &state)
{
    return showsFileBrowser(state.navigation(), state.results());
}

bool LibraryPage::showsHomeDashboard(const NavigationState &navigation, const ResultsState &results)
{
    // Spaces alone in the search field do not leave the dashboard; a parsed filter does, even with
    // no text.
    return !navigation.selectedTool() && !navigation.selectedRootID()
        && navigation.selectedCategory() == FileCategory::home && results.parsedQuery().isEmpty()
        && results.searchText().trimmed().isEmpty();
}

bool LibraryPage::showsCleanup(const NavigationState &navigation)
{
    return navigation.selectedTool() == SidebarTool::cleanup;
}

bool LibraryPage::showsDuplicates(const NavigationState &navigation)
{
    return navigation.selectedTool() == SidebarTool::duplicates;
}

bool LibraryPage::showsDownloadedFrom(const NavigationState &navigation)
{
    // Once a host is chosen the tool stays selected, but its downloads are listed in the file
    // browser.
    return navigation.selectedTool() == SidebarTool::downloadedFrom && !navigation.selectedSourceHost();
}

bool LibraryPage::showsFileBrowser(const NavigationState &navigation, const ResultsState &results)
{
    // A new page with its own view must be excluded here too, or both would show.
    return !showsHomeDashboard(navigation, results) && !showsCleanup(navigation) && !showsDuplicates(navigation)
        && !showsDownloadedFrom(navigation);
}
