#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/views/ClipboardViewServices.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>

class ClipboardHistory;
class QMenu;

// The context menu of a row of the clip list. It acts on the whole selection when the clicked
// clip is part of it, else on the clicked clip alone (the selection stays as it is); "Copy"
// always copies the clicked clip only.
namespace ClipMenu {

// The clips the menu acts on: the selection when it holds the clip, else the clip alone.
QSet<QUuid> targets(const Clip &clip, const QList<Clip> &selection);

// Fills `menu` with: Copy; Copy as Plain Text (text clips); "Merge N & Copy" (two or more
// targets); Pin or Unpin (after the clicked clip's state, for every target); the Tags submenu
// (when there are tags); Add to Shelf; "Delete" or "Delete N". `copy` copies a clip and keeps
// the panel open; `flash` shows a notice.
void fill(QMenu &menu, ClipboardHistory &history, ClipboardViewServices services, const Clip &clip,
          const QList<Clip> &selection, std::function<void(const Clip &)> copy,
          std::function<void(const QString &)> flash);

} // namespace ClipMenu
