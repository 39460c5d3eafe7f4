#pragma once

#include <QString>

// A FIFO made with mkfifo, for tests of code that must never block on one. Whatever is still
// stuck opening or reading it when the object goes is let go, and the FIFO is removed so that
// nothing can get stuck on it later. So a failing test ends instead of hanging.
class Fifo
{
public:
    explicit Fifo(const QString &path);
    ~Fifo();
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    bool isValid() const { return m_valid; }
    const QString &path() const { return m_path; }

    // Lets go every reader that opens the FIFO within the next `quietMs` milliseconds after
    // the last one; the number of readers let go. Stops at once when something other than a
    // FIFO has taken its path.
    int release(int quietMs = 300);

private:
    QString m_path;
    bool m_valid = false;
};
