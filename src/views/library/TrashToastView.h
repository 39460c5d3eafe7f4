#pragma once

#include "views/library/FloatingCapsule.h"

#include <QPointer>
#include <QUuid>
#include <chrono>
#include <optional>

class LibraryViewModel;
class MiddleElidedLabel;
class QLabel;
class QPushButton;
class QTimer;

// The notice after a move to the Trash: a capsule with the trash symbol, what was moved and,
// when the move can be put back, an Undo button. It shows itself while the model holds a
// notice and takes the notice away after a while; a new notice (a new id) starts the time
// again. Over its parent it sits centred near the bottom edge.
class TrashToastView : public FloatingCapsule
{
    Q_OBJECT

public:
    // The widest the capsule grows; a longer text loses characters from its middle.
    static constexpr int maximumCapsuleWidth = 420;

    explicit TrashToastView(LibraryViewModel &model, QWidget *parent = nullptr);
    // With the time a notice stays (tests shorten it).
    TrashToastView(LibraryViewModel &model, std::chrono::milliseconds timeout, QWidget *parent = nullptr);
    // Takes the notice away when it is still the one this view was showing.
    ~TrashToastView() override;

    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    void follow();
    void expire();

    QPointer<LibraryViewModel> m_model;
    std::chrono::milliseconds m_timeout;
    QLabel *m_symbol = nullptr;
    MiddleElidedLabel *m_message = nullptr;
    QPushButton *m_undo = nullptr;
    QTimer *m_timer = nullptr;
    std::optional<QUuid> m_shownID;
};
