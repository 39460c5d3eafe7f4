#pragma once

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipAppIcons.h"
#include "clipboard/views/ClipImageCache.h"
#include "clipboard/views/ClipboardSession.h"
#include "clipboard/views/ClipboardViewServices.h"
#include "platform/x11/GlobalHotKey.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class ClipboardHistoryView;
class ClipboardPanel;
class ClipboardRecorder;
class DesktopServices;
class Clock;
class Executors;
class Settings;
class SystemClipboard;
class WindowActivation;

// The one owner of the clipboard history's parts, made by the application: the history (read in
// the background from when the controller is made, recording meanwhile), the recorder (made on
// first use, never started by itself), the panel with the session that counts its openings (made
// at the first showing and kept). Shows the panel on the screen under the pointer with a short
// fade and hides it again on Escape or when focus goes to another window. GUI thread only.
class ClipboardController : public QObject
{
    Q_OBJECT

public:
    // The V key with control and option: Meta+Alt+V, which toggles the panel.
    static constexpr GlobalHotKey::KeyCombination hotKeyCombination{9, 0x1800};
    // How long after focus left the panel a toggle counts as the click that took it away.
    static constexpr double kFocusLeftGrace = 0.4;

    // What the controller reaches of the desktop. The app gives the recorder's factory, the
    // views' hooks and the desktop services: one left empty is reported (KAVVO_ASSERT) when it is
    // needed, and does nothing. The rest may be missing, and the controller then goes without it.
    struct Desktop
    {
        // Makes the recorder over the history; null when other applications' copies can't be
        // watched (no X11).
        std::function<std::unique_ptr<ClipboardRecorder>(ClipboardHistory &)> recorder;
        // Activates the panel on behalf of the user when it is shown from elsewhere; null
        // without X11.
        WindowActivation *activation = nullptr;
        // The user's settings, for whether recording is on; without them it reads as the
        // setting's default.
        Settings *settings = nullptr;
        // The icons of the applications clips come from; without them rows show none.
        ClipAppIcons *appIcons = nullptr;
        // What the panel's views reach beyond the history.
        ClipboardViewServices services;
        // Opens links and addresses and shows files from the preview.
        DesktopServices *desktopServices = nullptr;
    };

    // The history is kept in `folder` (in memory only without one); its work and the pictures'
    // decoding run on `executors`, which outlive the controller.
    ClipboardController(const std::optional<QString> &folder, SystemClipboard &board, Executors &executors,
                        Clock &clock, Desktop desktop, QObject *parent = nullptr);
    ~ClipboardController() override;

    ClipboardHistory &history() { return m_history; }
    const ClipboardSession &session() const { return m_session; }
    // The decoded pictures of image clips, for the panel's rows and preview.
    ClipImageCache &images() { return m_images; }
    // Made on first use; null without a way to watch the clipboard.
    ClipboardRecorder *recorder();

    // Starts recording (again): what is on the clipboard now is left alone. False without a
    // recorder.
    bool startRecording();
    void stopRecording();
    bool isRecording() const;

    // Counts an opening (also when the panel is visible already) and shows the panel, fading
    // in from nothing: placed anew on the screen under the pointer when it was hidden, left
    // where it is otherwise. Expired clips (one-time codes) go first.
    void show();
    // Fades the panel out and hides it; nothing when it is hidden.
    void hide();
    void toggle();
    // The panel exists, is shown and not on its way out.
    bool isVisible() const;

    // Null until the first show().
    ClipboardPanel *panel() const;
    // The panel's content; null until the first show().
    ClipboardHistoryView *view() const;

private:
    // Puts the sidebar and the preview pane beside the list, and the row menu and drags on it.
    void attachSidePanes(ClipboardHistoryView &view);

    Clock &m_clock;
    ClipboardHistory m_history;
    ClipboardSession m_session;
    Desktop m_desktop;
    ClipImageCache m_images;
    ClipAppIcons m_noIcons;
    std::unique_ptr<ClipboardRecorder> m_recorder;
    bool m_recorderMade = false;
    QPointer<ClipboardPanel> m_panel;
    QPointer<ClipboardHistoryView> m_view;
    // When focus last left the panel (uptime seconds), until the next toggle or showing.
    std::optional<double> m_focusLeftAt;
};
