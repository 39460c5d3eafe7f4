#pragma once

#include <QIcon>
#include <QList>
#include <QUuid>
#include <QWidget>

// Up to three file icons fanned on top of one another, the first on top: each 88 pixels at
// most, turned by 7·i − 7 degrees and moved 14·i − 14 pixels sideways (i = 0, 1, 2), with a
// soft shadow below. Decoration only: it has no accessible text.
class FileIconFan : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 140;
    static constexpr int kIconSide = 88;
    static constexpr int kMaximumIcons = 3;

    struct Entry
    {
        QUuid id;
        QIcon icon;
    };

    // Where one icon lies: its place in the fan, its turn and its sideways move.
    struct Placement
    {
        QUuid id;
        int index = 0;
        qreal degrees = 0;
        qreal offset = 0;

        bool operator==(const Placement &) const = default;
    };

    explicit FileIconFan(QWidget *parent = nullptr);

    // Keeps the first three entries.
    void setEntries(const QList<Entry> &entries);
    // The icons in drawing order: the last of the three first, the first one last (on top).
    QList<Placement> placements() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Entry> m_entries;
};
