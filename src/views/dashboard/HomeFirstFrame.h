#pragma once

#include <functional>

class QWidget;

// Work that can wait until a page is on screen: it runs in the turn of the event loop after the
// page's first frame, so that frame comes sooner. A page whose window is never exposed, or that
// is not shown, runs it after a short while all the same; a page that goes first never runs it.
//
// GUI thread only.
namespace HomeFirstFrame {

// The longest the work waits for the first frame.
constexpr int kLimitMs = 150;

void after(QWidget *page, std::function<void()> then);

} // namespace HomeFirstFrame
