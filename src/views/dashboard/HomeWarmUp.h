#pragma once

#include <functional>

class QObject;

// What the dashboard's first frame would otherwise load on the GUI thread, once per run: the
// font database, the date formatting data, the raster engine's helper threads (it fills large
// shapes on the global thread pool's threads), the image format plugins and the content type
// database. The dashboard is
// the first page a returning user sees, so this starts on a worker thread as soon as the
// application's event loop runs, while the library is still being opened.
namespace HomeWarmUp {

// Starts the warm-up unless it has started. GUI thread, with a QGuiApplication.
void start();

// Calls `then` on the GUI thread once the warm-up has finished (at once when it has), unless
// `context` has gone by then; starts it if needed.
void whenDone(QObject *context, std::function<void()> then);

} // namespace HomeWarmUp
