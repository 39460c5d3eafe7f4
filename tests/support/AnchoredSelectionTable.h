#pragma once

// The click rules of a selection with a range anchor, as one table of cases. AnchoredSelection
// runs it, and so does every feature that selects with Ctrl and Shift clicks, each through its
// own selection (the library's SelectionModel, the clipboard history's list), so that all of
// them are shown to follow the same rules.
//
// A case works on a list of six items, shown top to bottom as positions 0 to 5, and checks the
// selected items and the anchor after its steps. It starts with nothing selected and no anchor,
// or with the first item selected alone and anchored (the clipboard history's start). Cases
// that start with nothing selected make no Shift range after a plain click: the clipboard
// history reaches that start only with a list that follows its store's order, which a copy
// (every plain click copies there) changes.

#include <QList>
#include <Qt>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace AnchoredSelectionTable {

constexpr int itemCount = 6;

enum class Start {
    nothing, // nothing selected, no anchor
    first,   // the first item alone, and the anchor on it
};

struct Step
{
    enum class Kind {
        click,
        selectAll,
        unlist, // the item leaves the list (deleted or filtered out); the selection is left alone
    };
    Kind kind = Kind::click;
    int item = -1;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

inline Step click(int item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Kind::click, item, modifiers};
}
inline Step ctrl(int item)
{
    return click(item, Qt::ControlModifier);
}
inline Step shift(int item)
{
    return click(item, Qt::ShiftModifier);
}
inline Step selectAll()
{
    return {Step::Kind::selectAll};
}
inline Step unlist(int item)
{
    return {Step::Kind::unlist, item};
}

struct Case
{
    const char *name; // also the test's name
    Start start;
    std::vector<Step> steps;
    QList<int> selected;
    std::optional<int> anchor;
    // Set on the cases that hold only where a plain click on the only selected item empties
    // the selection (true) or keeps it (false).
    std::optional<bool> onlySelectedClears = std::nullopt;

    bool selectsAll() const
    {
        for (const Step &step : steps) {
            if (step.kind == Step::Kind::selectAll)
                return true;
        }
        return false;
    }
    // Whether the case holds for a selection with this rule for a plain click on the only
    // selected item.
    bool holdsWhere(bool plainClickOnOnlySelectedClears) const
    {
        return !onlySelectedClears || *onlySelectedClears == plainClickOnOnlySelectedClears;
    }
};

inline void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

inline std::string nameOf(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

inline const std::vector<Case> &cases()
{
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    static const std::vector<Case> table = {
        // Plain clicks.
        {"PlainClickSelectsTheItemAlone", Start::nothing, {click(2)}, {2}, 2},
        {"PlainClickOnOneOfSeveralSelectsItAlone", Start::first, {ctrl(3), click(3)}, {3}, 3},
        {"PlainClickAfterSelectAllSelectsTheItemAlone", Start::first, {selectAll(), click(1)}, {1}, 1},
        {"PlainClickOnTheOnlySelectedItemEmptiesTheSelection", Start::nothing, {click(2), click(2)}, {}, 2, true},
        {"PlainClickOnTheOnlySelectedItemKeepsIt", Start::nothing, {click(2), click(2)}, {2}, 2, false},
        {"PlainClickOnTheFirstItemWhenItIsTheOnlySelected", Start::first, {click(0)}, {}, 0, true},
        {"PlainClickOnTheFirstItemKeepsIt", Start::first, {click(0)}, {0}, 0, false},

        // Ctrl toggles, whatever else is held, and moves the anchor either way.
        {"CtrlClickAddsTheItemAndAnchorsThere", Start::first, {ctrl(2)}, {0, 2}, 2},
        {"CtrlClickWithNothingSelected", Start::nothing, {ctrl(2)}, {2}, 2},
        {"CtrlClickTwiceTakesTheItemOutAndKeepsTheAnchor", Start::first, {ctrl(2), ctrl(2)}, {0}, 2},
        {"CtrlClickOnTheOnlySelectedItemLeavesNothing", Start::first, {ctrl(0)}, {}, 0},
        {"CtrlShiftClickToggles", Start::first, {click(3, ctrlShift)}, {0, 3}, 3},
        {"CtrlShiftClickTakesASelectedItemOut", Start::first, {ctrl(3), click(3, ctrlShift)}, {0}, 3},

        // Shift ranges from the anchor, both ends included, in place of the selection.
        {"ShiftClickRangesDownFromTheAnchor", Start::first, {shift(3)}, {0, 1, 2, 3}, 0},
        {"ShiftClickRangesUpFromTheAnchor", Start::first, {click(4), shift(1)}, {1, 2, 3, 4}, 4},
        {"LaterShiftClicksRangeFromTheSameAnchor", Start::first, {click(3), shift(1), shift(5)}, {3, 4, 5}, 3},
        {"ShiftClickOnTheAnchorSelectsItAlone", Start::first, {click(3), shift(5), shift(3)}, {3}, 3},
        {"ShiftClickRangesFromACtrlClick", Start::nothing, {ctrl(1), shift(4)}, {1, 2, 3, 4}, 1},
        {"ShiftClickReplacesACtrlSelection", Start::first, {ctrl(5), ctrl(2), shift(4)}, {2, 3, 4}, 2},
        {"ShiftClickFromATakenOutAnchor", Start::first, {ctrl(2), ctrl(2), shift(4)}, {2, 3, 4}, 2},
        {"ShiftClickWithoutAnAnchorIsAPlainClick", Start::nothing, {shift(3)}, {3}, 3},

        // Items that left the list.
        {"ShiftClickWithTheAnchorUnlistedIsAPlainClick", Start::first, {click(2), unlist(2), shift(4)}, {4}, 4},
        {"ShiftRangeLeavesOutUnlistedItems", Start::first, {unlist(2), shift(4)}, {0, 1, 3, 4}, 0},

        // Select all: every listed item; the anchor stays.
        {"SelectAllSelectsEveryItemAndKeepsTheAnchor", Start::first, {click(2), selectAll()}, {0, 1, 2, 3, 4, 5}, 2},
        {"SelectAllLeavesOutUnlistedItems", Start::first, {unlist(5), selectAll()}, {0, 1, 2, 3, 4}, 0},
        {"ShiftClickAfterSelectAllRangesFromTheAnchor", Start::first, {click(2), selectAll(), shift(4)}, {2, 3, 4}, 2},
    };
    return table;
}

// The cases that hold for a feature: one with this rule for a plain click on the only selected
// item, and with or without select all.
inline std::vector<Case> casesFor(bool plainClickOnOnlySelectedClears, bool hasSelectAll)
{
    std::vector<Case> chosen;
    for (const Case &c : cases()) {
        if (c.holdsWhere(plainClickOnOnlySelectedClears) && (hasSelectAll || !c.selectsAll()))
            chosen.push_back(c);
    }
    return chosen;
}

} // namespace AnchoredSelectionTable
