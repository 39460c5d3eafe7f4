#pragma once

#include "domain/IndexBatch.h"
#include "library/catalog/MembershipIdSet.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>

// The memberships that a root's scan saw as they were and left unwritten: a batch that writes
// nothing else does not rewrite its memberships' seen generation either, so the sweep after the
// scan (the reconcile) takes what the scan saw from here, by the scan's own generation, besides
// the memberships stamped with it. Kept on the GUI thread, for one root's latest generation at a
// time; a batch of a newer generation starts the root's list afresh.
class SeenMemberships
{
public:
    // What the sweep of a root after its scan of one generation may go by.
    struct Sweep
    {
        enum class Kind {
            // Nothing of that generation was noted: the stamped generations alone tell.
            none,
            // The scan's batches were noted from its first one: the memberships seen are `ids`.
            whole,
            // Some of the scan's batches were not noted, or a newer scan of the root has begun:
            // what the scan saw is not known.
            partial,
            // Swept already: nothing of the root older than the generation is stale.
            swept,
        };
        Kind kind = Kind::none;
        std::shared_ptr<const MembershipIdSet> ids;

        bool saw(const QUuid &membershipID) const { return ids && ids->contains(membershipID); }
    };

    // Notes a batch taken in, with the memberships it saw and left unwritten. A batch of an
    // older generation than the root's latest is passed over.
    void note(const IndexBatch &batch, const QList<QUuid> &unwritten);
    // A batch of the root's scan at `generation` was lost unwritten: its sweep cannot know
    // what the scan saw.
    void markPartial(const QUuid &rootID, qint64 generation);
    // Whether a batch of the root's scan at `generation` saw the membership already.
    bool saw(const QUuid &rootID, qint64 generation, const QUuid &membershipID) const;
    // What the sweep after the root's scan at `generation` may go by.
    Sweep sweep(const QUuid &rootID, qint64 generation) const;
    // The root's sweep at `generation` is saved: what its scan saw is let go. Every membership
    // of the root older than the generation is then one the scan saw (the others went), so a
    // later sweep of that generation finds nothing stale; later batches of it note nothing.
    void markSwept(const QUuid &rootID, qint64 generation);
    // The root is gone.
    void forget(const QUuid &rootID);

private:
    struct Root
    {
        qint64 generation = 0;
        bool partial = false;
        bool swept = false;
        std::shared_ptr<MembershipIdSet> ids;
    };

    QHash<QUuid, Root> m_roots;
};
