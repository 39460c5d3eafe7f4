#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns the signals with which the system asks a program to end (SIGTERM at logout or shutdown,
// SIGINT from a terminal, SIGHUP when its terminal goes) into `requested`, emitted on the thread
// that made the object, so the app can quit in order and save what it holds instead of dying
// mid-write. Once one came, the signals take their default action again: a second one ends the
// process at once, should the orderly quit hang. One instance per process.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    // Whether the handlers are in place (a pipe could be made).
    bool isListening() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // The first of the signals came; `signal` is its number.
    void requested(int signal);

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
