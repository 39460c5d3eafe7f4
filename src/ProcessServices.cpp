#include "ProcessServices.h"

#include "shelf/windows/ShelfController.h"
#include "views/common/MotionSettings.h"

#include <QApplication>

ProcessServices::ProcessServices(QApplication &application, ShareSpool &shareSpool, const QString &socketPath)
    : windowDesktopFile(application), shareSpool(shareSpool), channel(socketPath)
{
    // The process keeps running when the last window closes: the shelves and the clipboard
    // history live on.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every motion of the views follows the desktop's reduced motion setting.
    MotionSettings::followDesktop(&application);
}

ShelfFeature::Dependencies ProcessServices::shelfDependencies()
{
    return {.clock = clock,
            .executors = executors,
            .settings = settings,
            .desktop = desktop,
            .folderChooser = platform.folderChooser,
            .clipboard = clipboard,
            .shareSpool = shareSpool,
            .primarySelection = primarySelection,
            .x11 = &platform.x11,
            // The channel listens before the first window opens; the shelves' feeds open it
            // again when that failed.
            .installInbox = [this] { listen(); }};
}

ClipboardFeature::Dependencies ProcessServices::clipboardDependencies(ShelfFeature &shelves)
{
    return {.board = clipboard,
            .clock = clock,
            .executors = executors,
            .settings = settings,
            .desktop = desktop,
            .x11 = &platform.x11,
            .shelves = &shelves.controller()};
}

bool ProcessServices::listen()
{
    return channel.isListening() || channel.listen([this](const InstanceChannel::Request &request) {
        return requests ? requests(request) : InstanceChannel::Reply{};
    });
}
