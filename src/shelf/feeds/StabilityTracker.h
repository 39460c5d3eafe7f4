#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The settle rule of arrivals: a followed file is stable once its size has stayed the same
// for `stableFor` seconds while nothing marked it busy, and is given up when it has not
// settled `giveUpAfter` seconds after it was first seen. Times are seconds on any monotonic
// scale the caller keeps to.
class StabilityTracker
{
public:
    enum class Status { waiting, stable, expired, gone };

    struct Entry
    {
        qint64 size = 0;
        double firstSeen = 0;
        double lastChange = 0;
        bool operator==(const Entry &) const = default;
    };

    explicit StabilityTracker(double stableFor = 1, double giveUpAfter = 600)
        : m_stableFor(stableFor), m_giveUpAfter(giveUpAfter)
    { }

    // Starts following a path, unless it is followed already.
    void begin(const QString &path, qint64 size, double now);
    // One check of one path; `size` is none when the file is gone. A path that is stable,
    // expired or gone is no longer followed.
    Status update(const QString &path, std::optional<qint64> size, bool busy, double now);

    bool contains(const QString &path) const { return m_entries.contains(path); }
    void remove(const QString &path) { m_entries.remove(path); }
    void clear() { m_entries.clear(); }
    QStringList paths() const { return m_entries.keys(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    double m_stableFor;
    double m_giveUpAfter;
    QHash<QString, Entry> m_entries;
};
