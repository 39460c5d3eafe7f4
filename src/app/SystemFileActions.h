#pragma once

#include "app/FileActions.h"

#include <memory>

class DesktopServices;

// FileActionService with the desktop's services.
class SystemFileActions final : public FileActions
{
public:
    explicit SystemFileActions(DesktopServices &desktop);
    // With desktop services of its own, made when first used.
    SystemFileActions();
    ~SystemFileActions() override;

    void open(const QString &path) override;
    void reveal(const QStringList &paths) override;
    std::optional<QString> moveToTrash(const QString &path, qint64 expectedSize, double expectedModifiedAt) override;
    void putBack(const QString &trashedPath, const QString &formerPath) override;

private:
    DesktopServices &desktop();

    std::unique_ptr<DesktopServices> m_ownDesktop;
    DesktopServices *m_desktop = nullptr;
};
