#pragma once

#include "app/LibraryEnvironment.h"
#include "library/catalog/LibraryContainer.h"
#include "platform/desktop/InstanceChannel.h"
#include "views/preview/PreviewWindow.h"
#include "views/settings/SettingsServices.h"
#include "views/settings/SettingsTab.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class LibraryViewModel;
#include "views/shell/LibraryWindow.h"
class ShelfEntryPoints;
class ShelfInboxControl;
class WindowActivation;

// The application's composition root: the one library view model and the one store of the
// process, the library window (at most one, opened again on reopen) with its start-up task,
// the settings window, and the preview window that every preview shows in. Closing the windows leaves the process
// running. GUI thread only.
class App : public QObject
{
    Q_OBJECT

public:
    // `store` is the opened library store (or its in-memory fallback with its warning);
    // `entryPoints` are installed by the first start-up, `inbox` takes what requests hand over.
    App(LibraryContainer store, LibraryEnvironment environment, ShelfEntryPoints &entryPoints, ShelfInboxControl &inbox,
        QObject *parent = nullptr);
    ~App() override;

    LibraryViewModel &library() const { return *m_library; }
    const std::optional<QString> &startupIssue() const { return m_store.startupIssue; }
    // The library window while one exists.
    LibraryWindow *libraryWindow() const { return m_window.data(); }
    QWidget *settingsWindow() const { return m_settings.data(); }
    // What the settings window edits besides the library: the shelves' and the clipboard's
    // stores and hooks. Taken by the next settings window that opens.
    void setSettingsServices(SettingsServices services) { m_settingsServices = std::move(services); }
    // The one preview window of the process once a preview has asked for it.
    PreviewWindow *previewWindow() const { return m_previewWindow.data(); }

    // The window manager that activates a window already open (un-minimized and raised by the
    // app itself); none when null.
    void setWindowActivation(WindowActivation *activation) { m_activation = activation; }

    // Shows, un-minimizes and raises the library window and asks the window manager to
    // activate it, or opens a new one that runs the start-up task.
    void reopen();
    // Opens the settings window, or brings it forward, on `tab` when one is given.
    void showSettings(std::optional<SettingsTab> tab = std::nullopt);
    // Shows the files in the one preview window (made when missing), from the one at `index`.
    void showPreview(const QList<QUrl> &files, int index);
    // A request of this process's own arguments or of another `kavvo` process: a reopen, or
    // files and URLs for the shelf inbox, or the desktop's selection for it (which open no
    // library window). Nothing readable on the selection is an error the client shows.
    InstanceChannel::Reply handle(const InstanceChannel::Request &request);

    // The start-up task of a newly shown library window: attaches the store, shows the
    // start-up warning, installs the shelves' entry points once per process and restores the
    // saved folders.
    QCoro::Task<> startUp();
    // At quit: the library stops its scans and writes its store by `deadline`.
    void shutDown(QDeadlineTimer deadline);

Q_SIGNALS:
    // The start-up task of a window has ended.
    void startedUp();

private:
    void activate(QWidget *window);
    // The preview window, made first when `make` is set; what every preview shows in.
    PreviewPanel *previewPanel(bool make);

    LibraryContainer m_store;
    QPointer<PreviewWindow> m_previewWindow; // outlives the model whose previews show in it
    std::unique_ptr<LibraryViewModel> m_library;
    ShelfEntryPoints &m_entryPoints;
    ShelfInboxControl &m_inbox;
    WindowActivation *m_activation = nullptr;
    bool m_entryPointsInstalled = false;
    QPointer<LibraryWindow> m_window;
    QPointer<QWidget> m_settings;
    SettingsServices m_settingsServices;
};
