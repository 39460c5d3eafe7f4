// The id-list diff: the steps it sends turn the old list into the new one, rows whose content
// changed are reported, and a change worth less than a reset is left to one.

#include "views/common/IdListDiff.h"
#include "support/QtPrinters.h"
#include "support/RowSignals.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// A list of letters as a model: each letter's lower case is its id, and an upper-case letter
// is the lower-case one with its content changed.
class LetterModel : public QAbstractListModel
{
public:
    explicit LetterModel(const QString &letters, int maxSteps) : m_diff(maxSteps) { m_letters = letters; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        // While the diff sends its steps, the count is that of the list part-way between old and
        // new, so it agrees with the row signals sent so far.
        return m_diff.isApplying() ? m_diff.interimCount() : int(m_letters.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The bound comes from rowCount(), so during a change it is the interim count that limits
        // which rows can be read.
        if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
            return {};
        return QString(letterAt(index.row()));
    }

    QString letters() const { return m_letters; }

    // Shows `next` in place of the letters shown; false, with nothing sent, when a reset is due.
    bool change(const QString &next)
    {
        // Each shown id with its row. Lower-casing the letters lets a D in the new list find the d
        // shown before.
        QHash<QChar, int> shownRows;
        for (int row = 0; row < m_letters.size(); ++row)
            shownRows.insert(m_letters[row].toLower(), row);
        QHash<QChar, int> rows;
        // Gives the old row of the id at a new row, -1 for an id not shown before, or the repeated
        // mark. It records each id as it goes, so asking twice about one row within a plan would
        // report that row as a repeat.
        const auto locate = [&](int row, int expected) {
            const QChar id = next[row].toLower();
            // Inserting a key the hash already holds replaces its value and leaves the size alone.
            // In "abca" the fourth insert keeps the size at 3, which gives the repeat away.
            const qsizetype listed = rows.size();
            rows.insert(id, row);
            if (rows.size() == listed)
                return IdListDiff::repeated;
            // The row the diff expects is tried first and saves a lookup when it matches. The
            // bound is tested before the letter is read, as the expected row may lie past the end
            // of the old list.
            return expected < m_letters.size() && m_letters[expected].toLower() == id ? expected
                                                                                       : shownRows.value(id, -1);
        };
        // Needs an old row with the same id. The two letters then differ in case alone, and that
        // difference is the changed content.
        const auto changed = [&](int row, int old) { return next[row] != m_letters[old]; };
        // A refusal leaves the letters as they were, so the model goes on showing the old list.
        if (!m_diff.plan(int(m_letters.size()), int(next.size()), locate, changed))
            return false;
        // Set before the steps are sent: a listener reads an inserted row while they are under
        // way, and letterAt() takes that letter from here.
        m_next = next;
        m_diff.apply(*this);
        // The old letters must last until apply() returns, since kept rows are read from them
        // between steps.
        m_letters = next;
        // Content changes are reported last, by their rows in the new list, when reading the model
        // already gives the new letters. For "abcd" to "Dabc" the move from 3 to 0 comes first,
        // then a change of row 0.
        for (const auto &[first, last] : m_diff.changedRanges())
            Q_EMIT dataChanged(index(first), index(last));
        return true;
    }

private:
    // The row steps are sent through the model's begin and end calls, which are protected in
    // QAbstractItemModel.
    friend class ::IdListDiff;

    QChar letterAt(int row) const
    {
        if (!m_diff.isApplying())
            return m_letters[row];
        // Zero or more is a row of the old list. A negative number is the complement of a row of
        // the new one, so -1 means new row 0 and -3 means new row 2, and row 0 stays distinct in
        // both lists.
        const int at = m_diff.interimAt(row);
        return at >= 0 ? m_letters[at] : m_next[~at];
    }

    IdListDiff m_diff;
    QString m_letters;
    QString m_next;
};

// A copy of the model's rows that follows its signals alone, reading a row's letter from the
// model when it is inserted or reported changed.
class FollowedRows
{
public:
    // The letters are copied before any signal is connected. From then on the copy is right only
    // if the signals describe the whole change.
    explicit FollowedRows(LetterModel &model) : letters(model.letters())
    {
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex &, int first, int last) { letters.remove(first, last - first + 1); });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &m_context,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             // The target row of a move is counted before the moved rows are taken
                             // out, so a move downwards has to subtract them. In "abcde", moving 0
                             // to 5 removes a and inserts it at 5 - 1 = 4, giving "bcdea".
                             const QString moving = letters.mid(first, last - first + 1);
                             letters.remove(first, moving.size());
                             letters.insert(to > first ? to - moving.size() : to, moving);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this, &model](const QModelIndex &, int first, int last) {
                             // Going upwards puts each letter at its final row. The model is read
                             // while its change may still be under way, so this also checks what
                             // it answers between steps.
                             for (int row = first; row <= last; ++row)
                                 letters.insert(row, model.index(row).data().toString());
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this, &model](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                                 letters[row] = model.index(row).data().toString().front();
                         });
    }

    QString letters;

private:
    // The connections end with this object, so no lambda holding the follower's address is called
    // once the follower is gone.
    QObject m_context;
};

} // namespace

// Compares the exact signals, then the copy built from them, then the model's own letters. For
// "abcdef" to "xfbcde", removing a leaves "bcdef", moving row 4 to 0 gives "fbcde", and inserting
// x at 0 completes it.
TEST(IdListDiff, TheStepsTurnTheOldListIntoTheNewOne)
{
    // At most three runs removed, runs inserted and rows moved, so that the limit shows in short lists.
    constexpr int maxSteps = 3;
    struct Case
    {
        const char *name;
        QString before;
        QString after;
        QStringList expected; // the model's signals, or {"reset"} for a change left to a reset
    };
    // Removals go from the bottom up so that the rows above keep their numbers: "abcdef" loses row
    // 4 first, then rows 1 to 2. With a limit of 3, losing a, c and e is still done in place,
    // while losing a, c, e and g is left to a reset.
    const QList<Case> cases = {
        {"inserted at the top", "abc", "xabc", {"inserted 0..0"}},
        {"two inserted at the top", "abc", "xyabc", {"inserted 0..1"}},
        {"appended", "abc", "abcd", {"inserted 3..3"}},
        {"removed from the middle", "abcde", "abde", {"removed 2..2"}},
        {"removed runs, the lower first", "abcdef", "adf", {"removed 4..4", "removed 1..2"}},
        {"one row moved up", "abcde", "dabce", {"moved 3 to 0"}},
        {"one row moved down", "abcde", "bcdea", {"moved 0 to 5"}},
        {"removed, moved and inserted", "abcdef", "xfbcde", {"removed 0..0", "moved 4 to 0", "inserted 0..0"}},
        {"removed and inserted, as a search narrows and widens", "abcdefgh", "axcdgh",
         {"removed 4..5", "removed 1..1", "inserted 1..1"}},
        {"content changed in place", "abcd", "aBcD", {"changed 1..1", "changed 3..3"}},
        {"content changed in a run", "abcd", "aBCd", {"changed 1..2"}},
        {"changed and moved", "abcd", "Dabc", {"moved 3 to 0", "changed 0..0"}},
        {"the same list", "abc", "abc", {}},
        {"the first rows", "", "ab", {"inserted 0..1"}},
        {"every row gone", "abc", "", {"removed 0..2"}},
        {"the new list repeats a kept id", "abc", "abca", {"reset"}},
        {"the new list repeats a new id", "abc", "abcxx", {"reset"}},
        {"nothing in common", "abc", "xyz", {"reset"}},
        {"most rows moved", "abcdef", "fedcba", {"reset"}},
        {"more removed runs than the limit", "abcdefgh", "bdfh", {"reset"}},
        {"more inserted runs than the limit", "abcd", "waxbyczd", {"reset"}},
        {"as many removed runs as the limit", "abcdefg", "bdfg", {"removed 4..4", "removed 2..2", "removed 0..0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LetterModel model(c.before, maxSteps);
        // Watches the model from before the change and aborts the test when its signals and its
        // rows disagree.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        RowSignals row(model);
        FollowedRows followed(model);

        const bool inPlace = model.change(c.after);
        if (c.expected == QStringList{"reset"}) {
            EXPECT_FALSE(inPlace);
            EXPECT_TRUE(row.seen.isEmpty());
            EXPECT_EQ(model.letters(), c.before); // nothing was sent: the model resets itself
            continue;
        }
        ASSERT_TRUE(inPlace);
        EXPECT_EQ(row.seen, c.expected);
        EXPECT_EQ(followed.letters, c.after);
        EXPECT_EQ(model.letters(), c.after);
    }
}

// Rows 1, 3 and 5 change, which is three runs against a limit of 2. They are reported as one range
// that also takes in the unchanged rows 2 and 4.
TEST(IdListDiff, ManyChangedRunsAreOneRange)
{
    LetterModel model("abcdefgh", 2);
    RowSignals row(model);
    ASSERT_TRUE(model.change("aBcDeFgh"));
    EXPECT_EQ(row.seen, QStringList{"changed 1..5"});
}

TEST(IdListDiff, AnyChangeItTakesOnArrivesAtTheNewList)
{
    // Lists drawn from a few letters, each changed by removals, insertions, moves and edits.
    QRandomGenerator random(20261216);
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    int inPlace = 0;
    for (int round = 0; round < 400; ++round) {
        QString before = alphabet;
        std::shuffle(before.begin(), before.end(), random);
        // Leaves 0 to 15 letters, all different as they come from a shuffled alphabet. The empty
        // list is thus among the cases.
        before.truncate(random.bounded(0, 16));
        QString after;
        for (const QChar letter : std::as_const(before)) {
            // One letter in five is dropped on average, and one in six of those kept has its
            // content changed.
            if (random.bounded(5) != 0)
                after += random.bounded(6) == 0 ? letter.toUpper() : letter;
        }
        for (int moves = random.bounded(3); moves > 0 && after.size() > 1; --moves) {
            const QChar first = after.at(0);
            after.remove(0, 1);
            // The bound is one more than the size, so that the letter can also land at the very
            // end.
            after.insert(random.bounded(int(after.size()) + 1), first);
        }
        for (const QChar letter : alphabet) {
            // Letters that were in the old list are passed over, even those dropped above, so the
            // new list never repeats an id.
            if (!before.contains(letter) && random.bounded(12) == 0)
                after.insert(random.bounded(int(after.size()) + 1), letter);
        }
        SCOPED_TRACE((before + " -> " + after).toStdString());
        LetterModel model(before, IdListDiff::defaultMaxSteps);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        FollowedRows followed(model);
        if (!model.change(after))
            continue;
        ++inPlace;
        EXPECT_EQ(followed.letters, after);
        EXPECT_EQ(model.letters(), after);
    }
    // Rounds left to a reset check nothing, so without this count the test would pass even if
    // every change were refused.
    EXPECT_GT(inPlace, 200); // most such changes go in place
}
