/*
 * Holds one optional text: show() sets it and starts a timer whose timeout removes it.
 */
#include "shelf/model/ShelfNotice.h"

#include <chrono>

ShelfNotice::ShelfNotice(Clock &clock, QObject *parent) : QObject(parent), m_timer(clock)
{
    m_timer.setInterval(std::chrono::milliseconds(kDuration));
    connect(&m_timer, &ClockTimer::timeout, this, [this] { setText(std::nullopt); });
}

void ShelfNotice::show(const QString &text)
{
    setText(text);
    m_timer.start();
}

void ShelfNotice::clear()
{
    setText(std::nullopt);
}

void ShelfNotice::setText(const std::optional<QString> &text)
{
    // An unchanged text sends no signal, so a timeout after clear() goes unnoticed.
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT noticeChanged();
}
