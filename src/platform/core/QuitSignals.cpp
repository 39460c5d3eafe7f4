/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal by way of a pipe. The handler writes the
 * signal's number to it, the notifier sees that from the event loop, and readSignal() emits
 * `requested`. The pipe's ends are shared by the whole process, so an object made while another
 * holds them does nothing.
 */
#include "platform/core/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler's end of the pipe; the handler may only write to it.
int s_writeEnd = -1;
int s_readEnd = -1;

extern "C" void onQuitSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(s_writeEnd, &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    int ends[2];
    // Non-blocking, so that a full pipe cannot hang the handler.
    if (s_readEnd >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    s_readEnd = ends[0];
    s_writeEnd = ends[1];
    m_notifier = std::make_unique<QSocketNotifier>(s_readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    setHandler(onQuitSignal);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // The handlers go before the pipe closes, or a late signal would write to a closed or reused
    // descriptor.
    setHandler(SIG_DFL);
    m_notifier.reset();
    ::close(s_readEnd);
    ::close(s_writeEnd);
    s_readEnd = s_writeEnd = -1;
}

void QuitSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(s_readEnd, &byte, 1) != 1)
        return;
    // Only the first asks for an orderly quit; from now on a signal ends the process.
    setHandler(SIG_DFL);
    m_notifier->setEnabled(false);
    Q_EMIT requested(byte);
}
