#pragma once

#include "views/common/ClockAnimation.h"
#include "views/common/FloatingCapsule.h"

#include <QPointer>
#include <QUuid>
#include <chrono>
#include <optional>

class ClockTimer;
class Clock;
class LibraryCommands;
class TrashState;
class MiddleElidedLabel;
class QLabel;
class QPushButton;

// The notice after a move to the Trash: a capsule with the trash symbol, what was moved and,
// when the move can be put back, an Undo button. Over its parent it sits centred near the
// bottom edge.
//
// A view shows one notice: the model's notice when the view is made, else the first one that
// comes. It follows changes of that notice and takes it away after a while. Once the model's
// notice is another one, or none, this one is over: the view stops its time, lets go of the
// model and lets the pointer through, so that a view going out (as the results pane fades it)
// never takes, times or clears the notice that replaced it; a notice taken away also hides
// the view. Each new notice gets a view of its own. Its time runs on the model's clock.
//
// Each time the view shows, its trash symbol bounces once: it dips and comes back to its place
// (with reduced motion it stays still).
class TrashToastView : public FloatingCapsule
{
    Q_OBJECT

public:
    // The widest the capsule grows; a longer text loses characters from its middle.
    static constexpr int maximumCapsuleWidth = 420;

    // Shows the notice of `trash`; Undo and the notice's end go to `commands`. `clock` times the
    // notice and the symbol's bounce.
    TrashToastView(const TrashState &trash, LibraryCommands &commands, Clock &clock, QWidget *parent = nullptr);
    // With the time a notice stays (tests shorten it).
    TrashToastView(const TrashState &trash, LibraryCommands &commands, Clock &clock, std::chrono::milliseconds timeout,
                   QWidget *parent = nullptr);
    // Takes the notice away when it is still the one this view was showing.
    ~TrashToastView() override;

    std::chrono::milliseconds timeout() const { return m_timeout; }

    // How deep and how long the symbol's bounce is.
    static constexpr int bounceDepth = 5;
    static constexpr std::chrono::milliseconds bounceDuration{360};
    // How far below its place the symbol is at `progress` (0 to 1) of its bounce.
    static int bounceOffset(qreal progress);
    // How many times the view has shown; each showing bounces the symbol.
    int landed() const { return m_landed; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void expire();
    // Whether the library still shows this view's notice.
    bool isCurrent() const;
    // The view's notice was replaced or taken away.
    void end();
    void bounce();

    // Let go of once the view's notice ends; the commands belong to the same library.
    QPointer<const TrashState> m_trash;
    LibraryCommands &m_commands;
    std::chrono::milliseconds m_timeout;
    QLabel *m_symbol = nullptr;
    MiddleElidedLabel *m_message = nullptr;
    QPushButton *m_undo = nullptr;
    ClockTimer *m_timer = nullptr;
    std::optional<QUuid> m_shownID; // the notice this view shows, once one came
    int m_landed = 0;
    ClockAnimation m_bounce;
};
