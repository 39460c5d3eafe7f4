#pragma once

class LibraryState;
class NavigationState;
class ResultsState;

// Which page the library window shows, from the navigation and search state.
class LibraryPage
{
public:
    static bool showsHomeDashboard(const LibraryState &state);
    static bool showsCleanup(const LibraryState &state);
    static bool showsDuplicates(const LibraryState &state);
    static bool showsDownloadedFrom(const LibraryState &state);
    static bool showsFileBrowser(const LibraryState &state);

    // The same from the state objects, for the views that take those.
    static bool showsHomeDashboard(const NavigationState &navigation, const ResultsState &results);
    static bool showsCleanup(const NavigationState &navigation);
    static bool showsDuplicates(const NavigationState &navigation);
    static bool showsDownloadedFrom(const NavigationState &navigation);
    static bool showsFileBrowser(const NavigationState &navigation, const ResultsState &results);
};
