#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "shelf/views/ShelfViewServices.h"

class Clock;
class ClockAnimation;
class QFrame;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ShelfExportFooter;
class ShelfGrid;
class ShelfStore;
class ShelfViewState;
struct ShelfItem;

// The expanded face of a shelf: its header (collapse, name, item count, the removal of the
// selection and the shelf's menu), then either the invitation to drop files or the grid of
// item tiles, and, while the shelf holds items, the export footer. It keeps only view state;
// every change of content goes through the shelf, whose signals it follows. The header's
// removal of the selection fades in and out as the selection comes and goes; the item count
// counts to a new number with the items' spring.
class ShelfView : public QWidget
{
    Q_OBJECT

public:
    ShelfView(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services, std::function<void()> collapse,
              QWidget *parent = nullptr);
    // A note still open keeps what was typed (the shelf collapsed or closed under it).
    ~ShelfView() override;

    // "Remove N", the title of the header's removal of the selection.
    static QString removeTitle(qsizetype selected);

    ShelfGrid *grid() const { return m_grid; }
    ShelfExportFooter *footer() const { return m_footer; }
    QWidget *emptyState() const { return m_empty; }
    QLabel *emptySymbol() const { return m_emptySymbol; }
    QLabel *countBadge() const { return m_count; }
    QToolButton *removeButton() const { return m_remove; }
    // How much the removal of the selection shows now, and the picture of it fading out after
    // the selection went (null once gone).
    qreal removeButtonOpacity() const;
    QWidget *removeButtonFadingOut() const { return m_removeGoing; }
    QPushButton *pasteButton() const { return m_paste; }

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeEmptyState();
    void refreshItems();
    void refreshSelection();
    void refreshTargeted();
    void reveal(const QStringList &paths);

    // The app's clock, or one of the view's own when it was given none.
    std::unique_ptr<Clock> m_ownClock;
    Clock *m_clock = nullptr;
    QPointer<ShelfStore> m_shelf;
    QPointer<ShelfViewState> m_state;
    ShelfViewServices m_services;
    std::function<void()> m_collapse;

    QLabel *m_count = nullptr;
    ClockAnimation *m_countMotion = nullptr;
    qsizetype m_shownCount = 0;
    qsizetype m_countTarget = -1;
    QToolButton *m_remove = nullptr;
    QGraphicsOpacityEffect *m_removeOpacity = nullptr;
    ClockAnimation *m_removeFade = nullptr;
    QPointer<QWidget> m_removeGoing;
    ClockAnimation *m_removeGoingFade = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptySymbol = nullptr;
    QPushButton *m_paste = nullptr;
    ShelfGrid *m_grid = nullptr;
    QFrame *m_divider = nullptr;
    ShelfExportFooter *m_footer = nullptr;
};
