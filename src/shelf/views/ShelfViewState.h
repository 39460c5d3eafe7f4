#pragma once

#include <QObject>

// The state a shelf's root view shares with its compact card and its expanded view: whether a
// drag from another application hovers over the panel, and whether the shelf's name is being
// edited (one value for both faces of the shelf).
class ShelfViewState : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isTargeted() const { return m_targeted; }
    void setTargeted(bool targeted)
    {
        if (m_targeted == targeted)
            return;
        m_targeted = targeted;
        Q_EMIT targetedChanged(targeted);
    }

    bool isRenaming() const { return m_renaming; }
    void setRenaming(bool renaming)
    {
        if (m_renaming == renaming)
            return;
        m_renaming = renaming;
        Q_EMIT renamingChanged(renaming);
    }

Q_SIGNALS:
    void targetedChanged(bool targeted);
    void renamingChanged(bool renaming);

private:
    bool m_targeted = false;
    bool m_renaming = false;
};
