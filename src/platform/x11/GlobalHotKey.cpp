/*
 * Ties a closure in the registry to a key held by the grabber, both under one id, for as long as
 * the object lives. create registers first because the grab needs the id, and the destructor
 * undoes both steps. The key's text is worked out separately, without either of them.
 */
#include "platform/x11/GlobalHotKey.h"

#include "platform/x11/HotKeyGrabber.h"
#include "platform/x11/HotKeyRegistry.h"

std::unique_ptr<GlobalHotKey> GlobalHotKey::create(quint32 keyCode, quint32 modifiers, Handler handler,
                                                   HotKeyRegistry &registry, HotKeyGrabber *grabber)
{
    if (!grabber)
        return nullptr;
    const quint32 id = registry.add(std::move(handler));
    if (id == 0)
        return nullptr;
    if (!grabber->grab(id, keyCode, modifiers)) {
        registry.remove(id); // the number is spent all the same
        return nullptr;
    }
    return std::unique_ptr<GlobalHotKey>(new GlobalHotKey(id, registry, grabber));
}

GlobalHotKey::~GlobalHotKey()
{
    // The key is released before its closure goes, so it is never held for an id without a
    // handler.
    m_grabber->ungrab(m_id);
    m_registry.remove(m_id);
}

QKeySequence GlobalHotKey::keySequence(quint32 keyCode, quint32 modifiers)
{
    int key = 0;
    switch (keyCode) {
    case 1:
        key = Qt::Key_S;
        break;
    case 9:
        key = Qt::Key_V;
        break;
    default:
        return {};
    }
    // Carbon's command, shift, option and control are Qt's Ctrl, Shift, Alt and Meta.
    Qt::KeyboardModifiers qtModifiers;
    // The bits are tested independently: 0x1800 is 0x0800 plus 0x1000, which gives Alt and Meta.
    if (modifiers & 0x0100)
        qtModifiers |= Qt::ControlModifier;
    if (modifiers & 0x0200)
        qtModifiers |= Qt::ShiftModifier;
    if (modifiers & 0x0800)
        qtModifiers |= Qt::AltModifier;
    if (modifiers & 0x1000)
        qtModifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(qtModifiers, Qt::Key(key)));
}
