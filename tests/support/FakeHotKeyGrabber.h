#pragma once

#include <QKeySequence>
#include <QSet>
#include <QStringList>

#include <map>
#include <utility>

#include "platform/x11/GlobalHotKey.h"
#include "platform/x11/HotKeyGrabber.h"
#include "platform/x11/HotKeyRegistry.h"

// A display server's key grabber that records what it is asked ("grabbed Meta+Alt+S",
// "released Meta+Alt+S"), refuses the keys listed in `taken` (as if another client held
// them) and plays key presses to the closures of `registry`.
class FakeHotKeyGrabber : public HotKeyGrabber
{
public:
    using Key = std::pair<quint32, quint32>; // key code, Carbon modifiers

    explicit FakeHotKeyGrabber(HotKeyRegistry &registry) : m_registry(registry) { }

    bool grab(quint32 id, quint32 keyCode, quint32 carbonModifiers) override
    {
        const Key key{keyCode, carbonModifiers};
        offeredIDs.append(id);
        if (taken.contains(key))
            return false;
        for (const auto &[otherID, other] : m_held) {
            if (other == key)
                return false;
        }
        m_held[id] = key;
        calls.append(QStringLiteral("grabbed ") + text(key));
        return true;
    }

    void ungrab(quint32 id) override
    {
        const auto found = m_held.find(id);
        if (found == m_held.end())
            return;
        calls.append(QStringLiteral("released ") + text(found->second));
        m_held.erase(found);
    }

    // The user presses `key`: the registration holding it runs. False when none holds it.
    bool press(const Key &key)
    {
        for (const auto &[id, held] : m_held) {
            if (held == key)
                return m_registry.dispatch(id);
        }
        return false;
    }

    static QString text(const Key &key)
    {
        return GlobalHotKey::keySequence(key.first, key.second).toString(QKeySequence::NativeText);
    }

    QSet<Key> taken;
    QStringList calls;
    QList<quint32> offeredIDs;

private:
    HotKeyRegistry &m_registry;
    std::map<quint32, Key> m_held;
};
