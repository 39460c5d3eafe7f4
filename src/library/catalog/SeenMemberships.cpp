#include "library/catalog/SeenMemberships.h"

void SeenMemberships::note(const IndexBatch &batch, const QList<QUuid> &unwritten)
{
    auto found = m_roots.find(batch.rootID);
    if (found != m_roots.end() && batch.generation < found->generation)
        return;
    if (found == m_roots.end() || batch.generation > found->generation) {
        Root root;
        root.generation = batch.generation;
        // A scan's first batch counts its own files only: a later one noted first means the
        // batches before it went elsewhere (another repository), unnoted.
        root.partial = batch.totalSeen > batch.files.size();
        root.ids = std::make_shared<MembershipIdSet>();
        found = m_roots.insert(batch.rootID, std::move(root));
    }
    if (found->swept)
        return;
    // Shared with a sweep that may still read it beside the GUI thread: written on a copy then.
    if (found->ids.use_count() > 1)
        found->ids = std::make_shared<MembershipIdSet>(*found->ids);
    for (const QUuid &id : unwritten)
        found->ids->insert(id);
}

void SeenMemberships::markPartial(const QUuid &rootID, qint64 generation)
{
    auto found = m_roots.find(rootID);
    if (found != m_roots.end() && generation < found->generation)
        return;
    if (found == m_roots.end() || generation > found->generation)
        found = m_roots.insert(rootID, Root{generation, true, false, std::make_shared<MembershipIdSet>()});
    found->partial = true;
}

bool SeenMemberships::saw(const QUuid &rootID, qint64 generation, const QUuid &membershipID) const
{
    const auto found = m_roots.constFind(rootID);
    return found != m_roots.cend() && found->generation == generation && found->ids
        && found->ids->contains(membershipID);
}

SeenMemberships::Sweep SeenMemberships::sweep(const QUuid &rootID, qint64 generation) const
{
    const auto found = m_roots.constFind(rootID);
    if (found == m_roots.cend() || found->generation < generation)
        return {};
    // A newer scan of the root has begun: what the older one saw is no longer known, and the
    // newer one sweeps after it.
    if (found->generation > generation)
        return {Sweep::Kind::partial, nullptr};
    if (found->partial)
        return {Sweep::Kind::partial, nullptr};
    if (found->swept)
        return {Sweep::Kind::swept, nullptr};
    return {Sweep::Kind::whole, found->ids};
}

void SeenMemberships::markSwept(const QUuid &rootID, qint64 generation)
{
    const auto found = m_roots.find(rootID);
    if (found == m_roots.end() || found->generation != generation || found->partial)
        return;
    found->swept = true;
    found->ids.reset();
}

void SeenMemberships::forget(const QUuid &rootID)
{
    m_roots.remove(rootID);
}
