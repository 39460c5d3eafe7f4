#pragma once

#include "clipboard/recorder/ClipboardRecorder.h"
#include "clipboard/recorder/SourceAppResolver.h"
#include "platform/desktop/DesktopEntriesLinux.h"
#include "platform/x11/SelectionReaderX11.h"
#include "platform/x11/SourceAppsX11.h"
#include "platform/x11/X11Layers.h"
#include "platform/x11/XConnection.h"

#include <memory>
#include <optional>

class ClipboardHistory;
class Clock;
class WorkerPool;

// Makes the clipboard controller's recorder over the X server: the change count of CLIPBOARD,
// the reader of other applications' copies and the applications they come from, all made with
// the recorder on its first use. Nothing without X11 (native Wayland, offscreen). Must outlive
// the recorder it made. The recorders recognise the text of image clips on `textRecognition`.
class ClipboardRecorderFactory
{
public:
    ClipboardRecorderFactory(X11Layers &x11, Clock &clock, WorkerPool &textRecognition)
        : m_x11(x11), m_clock(clock), m_textRecognition(textRecognition)
    { }

    // The installed applications, also for the icons of the applications clips come from.
    const DesktopEntries &entries() const { return m_entries; }

    std::unique_ptr<ClipboardRecorder> make(ClipboardHistory &history)
    {
        XConnection *connection = m_x11.connection();
        SelectionWatcher *changes = m_x11.clipboardChanges();
        if (!connection || !changes)
            return nullptr;
        m_reader = std::make_unique<SelectionReaderX11>(*connection, m_clock);
        return std::make_unique<ClipboardRecorder>(history, *changes, *m_reader, *apps(), m_clock, m_textRecognition);
    }

    // The desktop's applications (which the recorder and the settings share), made on the first
    // call; none without X11.
    SourceApps *apps()
    {
        XConnection *connection = m_x11.connection();
        if (!m_apps && connection) {
            m_resolver.emplace(m_entries, DesktopEntriesLinux::searchFolders());
            m_apps = std::make_unique<SourceAppsX11>(
                *connection, [this](const WindowAppIdentity &identity) { return m_resolver->resolve(identity); },
                [this](const QString &id) { return m_resolver->name(id); });
        }
        return m_apps.get();
    }

private:
    X11Layers &m_x11;
    Clock &m_clock;
    WorkerPool &m_textRecognition;
    DesktopEntriesLinux m_entries{DesktopEntriesLinux::searchFolders()};
    std::optional<SourceAppResolver> m_resolver;
    std::unique_ptr<SelectionReaderX11> m_reader;
    std::unique_ptr<SourceAppsX11> m_apps;
};
