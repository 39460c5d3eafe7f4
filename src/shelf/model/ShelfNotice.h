#pragma once

#include "platform/core/ClockTimer.h"

#include <QObject>
#include <QString>

#include <optional>

class Clock;

// The one-line notice of a shelf ("Removed", "Copied", ...): shown for kDuration, then gone; a
// newer notice replaces the shown one at once and runs its own time. noticeChanged() fires only
// when the text really changes.
class ShelfNotice : public QObject
{
    Q_OBJECT

public:
    // How long a notice stays, in milliseconds.
    static constexpr int kDuration = 2500;

    explicit ShelfNotice(Clock &clock, QObject *parent = nullptr);

    std::optional<QString> text() const { return m_text; }
    void show(const QString &text);
    // Takes the notice away now.
    void clear();

Q_SIGNALS:
    void noticeChanged();

private:
    void setText(const std::optional<QString> &text);

    std::optional<QString> m_text;
    ClockTimer m_timer;
};
