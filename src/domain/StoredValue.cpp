/*
 * Compares two stored values in two steps: their kinds by rank, then, when the ranks match, their
 * contents. The result is exactly -1, 0 or 1.
 */
#include "domain/StoredValue.h"

#include <cstring>

namespace {

// Integers and reals share rank 1, so integer 2 sorts before real 2.5 instead of being separated
// by kind.
int rank(const StoredValue &value)
{
    switch (value.index()) {
    case 0:
        return 0;
    case 1:
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 3;
    }
}

double number(const StoredValue &value)
{
    if (const auto *i = std::get_if<qint64>(&value))
        return static_cast<double>(*i);
    return std::get<double>(value);
}

int compareBytes(const QByteArray &a, const QByteArray &b)
{
    const int common = static_cast<int>(std::min(a.size(), b.size()));
    // Where one side is empty, memcmp is skipped and the sizes below decide.
    const int c = common ? std::memcmp(a.constData(), b.constData(), static_cast<size_t>(common)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int compareStoredValues(const StoredValue &a, const StoredValue &b)
{
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        return 0;
    case 1: {
        // Kept in qint64 because doubles can't tell 9007199254740992 from 9007199254740993.
        if (a.index() == 1 && b.index() == 1) {
            const qint64 x = std::get<qint64>(a), y = std::get<qint64>(b);
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        const double x = number(a), y = number(b);
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    case 2:
        // UTF-16 unit order would put U+10000 before U+E000; UTF-8 bytes keep code-point order.
        return compareBytes(std::get<QString>(a).toUtf8(), std::get<QString>(b).toUtf8());
    default:
        return compareBytes(std::get<QByteArray>(a), std::get<QByteArray>(b));
    }
}
