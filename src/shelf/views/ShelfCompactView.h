#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

#include "shelf/model/ShelfItem.h"
#include "shelf/model/ShelfItems.h"
#include "shelf/views/ShelfViewServices.h"

class FannedStack;
class MultiFileDragHandle;
class QLabel;
class QStackedWidget;
class QToolButton;
class ShelfActionsMenu;
class ShelfCircleButton;
class ShelfNameField;
class ShelfStore;
class ShelfViewState;

// What a shelf panel shows while it is not expanded: a header with the close button, the
// name and the "…" menu; in the middle a dashed "Drop files" hint on an empty shelf, else the
// fanned pile of the three newest items, which hands every file out in one drag and, clicked,
// copies the newest item (clipboard shelf) or expands; under it the count of items, which
// expands too. The root view draws the surface around it and takes the drops. The pile's
// cards and the hint's symbol move on the clock of the services.
class ShelfCompactView : public QWidget
{
    Q_OBJECT

public:
    // The hint's symbol bounces as a drag comes and goes: it grows to kBouncePeak and back.
    static constexpr std::chrono::milliseconds kBounceDuration{300};
    static constexpr qreal kBouncePeak = 1.2;
    // The symbol's size `progress` of the way through a bounce: 1 at both ends.
    static qreal bounceScale(qreal progress);

    ShelfCompactView(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services, std::function<void()> close,
                     std::function<void()> expand, QWidget *parent = nullptr);

    // "N Images", "N Files", "N Links", "N Notes" or "N Items" ("1 Image" … for one), by
    // what the items are; a file is an image when the type of its extension is an image type.
    static QString countLabel(const ShelfItems &items);
    // Whether a file's extension names an image type.
    static bool isImageFile(const QString &path);

    QString closeLabel() const;
    MultiFileDragHandle *pile() const { return m_pile; }
    FannedStack *stack() const { return m_stack; }
    QToolButton *countButton() const { return m_count; }
    QWidget *dropHint() const { return m_hint; }
    // The size the hint's symbol is painted at now (1 at rest).
    qreal hintSymbolScale() const;

    // While the root shows a notice at the bottom of the card, the count gives up its row to it
    // (the actions menu's "Export…" expands as the count does), so that the notice covers no
    // control.
    void setNoticeShown(bool shown);

private:
    void refresh();
    void stackClicked();

    QPointer<ShelfStore> m_shelf;
    QPointer<ShelfViewState> m_state;
    std::function<void()> m_expand;
    ShelfCircleButton *m_close = nullptr;
    QStackedWidget *m_middle = nullptr;
    QWidget *m_hint = nullptr;
    MultiFileDragHandle *m_pile = nullptr;
    FannedStack *m_stack = nullptr;
    QToolButton *m_count = nullptr;
    bool m_noticeShown = false;
};
