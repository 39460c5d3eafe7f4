#pragma once

#include <QKeySequence>
#include <QtGlobal>

#include <functional>
#include <memory>

class HotKeyGrabber;
class HotKeyRegistry;

// One system-wide keyboard shortcut: while the object lives, pressing its key in any
// application runs its closure on the GUI thread. Keys are named by a Mac virtual key code
// and a Carbon modifier mask (the form in which Kavvo's hot keys are stored); on X11,
// control-option-S is Meta+Alt+S.
class GlobalHotKey
{
public:
    using Handler = std::function<void()>;

    struct KeyCombination
    {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
    };

    // The shelves' hot key: the S key with control and option (Meta+Alt+S).
    static constexpr KeyCombination shelfDefault{1, 0x1800};

    // Stores the closure in `registry` and has `grabber` take the key. Null when the key cannot
    // be had: no grabber (no X11), a key another client holds, or one registered already.
    // Nothing is reported; callers carry on without the hot key. Both must outlive the key.
    static std::unique_ptr<GlobalHotKey> create(quint32 keyCode, quint32 modifiers, Handler handler,
                                                HotKeyRegistry &registry, HotKeyGrabber *grabber);

    // The key as Qt names it, for texts shown to the user (Meta+Alt+S); empty for a key
    // code it doesn't know.
    static QKeySequence keySequence(quint32 keyCode, quint32 modifiers);

    ~GlobalHotKey();
    GlobalHotKey(const GlobalHotKey &) = delete;
    GlobalHotKey &operator=(const GlobalHotKey &) = delete;

    // The registration's number: unique in the process, counted up from 1.
    quint32 id() const { return m_id; }

private:
    GlobalHotKey(quint32 id, HotKeyRegistry &registry, HotKeyGrabber *grabber)
        : m_id(id), m_registry(registry), m_grabber(grabber)
    { }

    quint32 m_id;
    HotKeyRegistry &m_registry;
    HotKeyGrabber *m_grabber;
};
