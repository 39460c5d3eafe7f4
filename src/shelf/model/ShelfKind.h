#pragma once

#include <QHashFunctions>
#include <QUuid>

#include <nlohmann/json.hpp>

// What a shelf is for: an ordinary shelf, the shelf of the older clipboard-collecting mode, or
// the shelf that receives the new files of one watched folder. Stored as a one-key object:
// {"regular":{}}, {"clipboard":{}}, {"watched":{"folderID":"<UUID>"}}.
class ShelfKind
{
public:
    enum class Case { regular, clipboard, watched };

    static ShelfKind regular() { return ShelfKind(Case::regular, {}); }
    static ShelfKind clipboard() { return ShelfKind(Case::clipboard, {}); }
    static ShelfKind watched(const QUuid &folderID) { return ShelfKind(Case::watched, folderID); }

    Case kindCase() const { return m_case; }
    // The watched folder's id; the null UUID for the other kinds.
    QUuid folderID() const { return m_folderID; }

    bool operator==(const ShelfKind &other) const
    {
        return m_case == other.m_case && (m_case != Case::watched || m_folderID == other.m_folderID);
    }

    nlohmann::ordered_json toJson() const;
    // Counts only the keys "regular", "clipboard" and "watched"; anything but exactly one, a
    // case value that is not an object, or a watched kind without a valid "folderID" throws
    // ShelfDecodingError.
    static ShelfKind fromJson(const nlohmann::ordered_json &value);

private:
    ShelfKind(Case kindCase, const QUuid &folderID) : m_case(kindCase), m_folderID(folderID) { }

    Case m_case;
    QUuid m_folderID;
};

inline size_t qHash(const ShelfKind &kind, size_t seed = 0)
{
    seed = qHashMulti(seed, int(kind.kindCase()));
    return kind.kindCase() == ShelfKind::Case::watched ? qHash(kind.folderID(), seed) : seed;
}
