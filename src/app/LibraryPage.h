#pragma once

class LibraryState;

// Which page the library window shows, from the navigation and search state.
class LibraryPage
{
public:
    static bool showsHomeDashboard(const LibraryState &state);
    static bool showsCleanup(const LibraryState &state);
    static bool showsDuplicates(const LibraryState &state);
    static bool showsDownloadedFrom(const LibraryState &state);
    static bool showsFileBrowser(const LibraryState &state);
};
