#pragma once

#include "domain/FileCategory.h"
#include "domain/FolderRoot.h"
#include "domain/SidebarTool.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

// Where the library window is: the folder roots the sidebar lists and which category, tool,
// root or download host is chosen. LibraryState writes it; the views read it and repaint from
// `changed`, which names every value that changed and comes once per operation.
class NavigationState : public QObject
{
    Q_OBJECT

public:
    enum class Change : unsigned {
        roots = 1 << 0,
        category = 1 << 1,
        tool = 1 << 2,
        root = 1 << 3,
        sourceHost = 1 << 4,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    explicit NavigationState(QObject *parent = nullptr) : QObject(parent) {}

    const QList<std::shared_ptr<FolderRoot>> &roots() const { return m_roots; }
    FileCategory selectedCategory() const { return m_selectedCategory; }
    std::optional<SidebarTool> selectedTool() const { return m_selectedTool; }
    std::optional<QUuid> selectedRootID() const { return m_selectedRootID; }
    const std::optional<QString> &selectedSourceHost() const { return m_selectedSourceHost; }

Q_SIGNALS:
    void changed(NavigationState::Changes what);

private:
    friend class LibraryState;

    QList<std::shared_ptr<FolderRoot>> m_roots;
    FileCategory m_selectedCategory = FileCategory::home;
    std::optional<SidebarTool> m_selectedTool;
    std::optional<QUuid> m_selectedRootID;
    std::optional<QString> m_selectedSourceHost;
    Changes m_pending; // changed since the last `changed`
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NavigationState::Changes)
