#pragma once

#include "app/LibraryState.h"
#include "domain/FileCategory.h"
#include "domain/FolderRoot.h"
#include "domain/SidebarTool.h"
#include "domain/SortOption.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The sidebar's pages and the sort order: which category, tool or folder the window shows, and
// the title above its results. Each move writes the page into the state it is given, clears the
// selection and asks for a reload through the hooks.
class LibraryNavigation : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // Makes the file the only selection, or clears it.
        std::function<void(const std::optional<QUuid> &)> select;
        // Reloads what the window shows; with `true`, the slow sections too.
        std::function<QCoro::Task<>(bool includeSlowSections)> reload;
        // Finds the library's exact duplicates again.
        std::function<QCoro::Task<>()> scanDuplicates;
    };

    LibraryNavigation(LibraryState &state, Hooks hooks, QObject *parent = nullptr);

    // Each returns at once and reloads the results in a task of its own.

    // Shows a category; a parsed type that contradicts a specific category is dropped.
    void selectCategory(FileCategory category);
    // Shows a tool page; the duplicates page scans again every time.
    void selectTool(SidebarTool tool);
    // Restricts the results to the root's files.
    void selectRoot(const FolderRoot &root);
    // Shows the recent files and then selects the file.
    void showRecent(const QUuid &selecting);
    void setSort(SortOption option);
    // The title above the results: the tool, the download host, the root or the category.
    QString resultTitle() const;

private:
    LibraryState &m_state;
    const Hooks m_hooks;
};
