#pragma once

#include "clipboard/LazyClipboardController.h"
#include "clipboard/engine/ClipboardHistory.h"
#include "platform/x11/GlobalHotKey.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ClipAppIcons;
class ClipboardController;
class ClipboardRecorder;
class ClipboardRecorderFactory;
class Clock;
class DesktopServices;
class Executors;
class Settings;
class ShelfController;
class SourceApps;
class SystemClipboard;
class X11Layers;

// The clipboard history as one feature of the process: the controller (made on its first use,
// which starts reading the saved history), the recorder that follows the user's recording
// setting, Meta+Alt+V, and the moving of an older version's clipboard shelf into the history.
// The composition root makes it with create(), after the shelves, starts it once and shuts it
// down at quit; this is the only place where those parts are connected. GUI thread only.
class ClipboardFeature : public QObject
{
    Q_OBJECT

public:
    using HotKeyFactory = std::function<std::unique_ptr<GlobalHotKey>(GlobalHotKey::Handler)>;
    using RecorderFactory = std::function<std::unique_ptr<ClipboardRecorder>(ClipboardHistory &)>;

    // What the feature takes from the process. The references and pointers outlive the feature.
    struct Dependencies
    {
        SystemClipboard &board;
        Clock &clock;
        // Where the history's reads, writes and long texts, and text recognition, are worked on.
        Executors &executors;
        Settings &settings;
        // Opens links and addresses and shows files from the panel.
        DesktopServices &desktop;
        // The X server: the recorder of other applications' copies, the applications they come
        // from, Meta+Alt+V and window activation. Without it (native Wayland, offscreen) the
        // history records nothing and has no key.
        X11Layers *x11 = nullptr;
        // Stand-ins for the key and the recorder that the X server would give.
        HotKeyFactory hotKeys = {};
        RecorderFactory recorder = {};
        // "Add to Shelf" and the older version's clipboard shelf; without them neither.
        ShelfController *shelves = nullptr;
        // Where the history is kept; in memory only without a folder.
        std::optional<QString> folder = ClipboardHistory::defaultFolder();
    };

    static std::unique_ptr<ClipboardFeature> create(Dependencies dependencies);
    ~ClipboardFeature() override;

    // The controller, made on its first use.
    LazyClipboardController &controller() { return m_controller; }
    // The controller when it was made, else null.
    ClipboardController *controllerIfMade() const { return m_controller.ifMade(); }

    // Registers Meta+Alt+V, which shows and hides the panel (the history is read at its first
    // press, not now), and starts recording when the user turned it on, after an older clipboard
    // shelf has moved into the history. Once; later calls do nothing.
    void start();
    // True once Meta+Alt+V is registered.
    bool hasHotKey() const { return m_hotKey != nullptr; }

    // Stores the recording setting, which starts or stops recording; turning it on also shows
    // the panel, turning it off leaves the panel as it is.
    void setCollecting(bool on);
    // True while the recorder runs.
    bool isCollecting() const;

    // The desktop's applications (for the settings' list of ignored ones); none without X11.
    SourceApps *sourceApps();
    ClipAppIcons &appIcons() { return *m_appIcons; }

    // At quit: releases the key, stops recording and writes what the history has not written
    // yet, waiting for the history's writes no longer than `deadline`. A write still under way
    // then is left to the executors' shutdown; the saved history stays whole either way (see
    // ClipboardHistory::flush()).
    void shutDown(QDeadlineTimer deadline);

Q_SIGNALS:
    // The controller was made (at the first use of the panel or of the history).
    void controllerMade(ClipboardController &controller);

private:
    explicit ClipboardFeature(Dependencies dependencies);

    std::unique_ptr<ClipboardController> makeController();
    // Recording follows the stored setting.
    void followRecordingSetting();
    // Moves an open clipboard-kind shelf into the history, discarding the shelf only when the
    // saved history holds every one of its items.
    void moveClipboardShelf();

    Dependencies m_dependencies;
    std::unique_ptr<ClipboardRecorderFactory> m_recorders;
    std::unique_ptr<ClipAppIcons> m_appIcons;
    LazyClipboardController m_controller;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    bool m_started = false;
};
