#pragma once

#include <QSet>
#include <QUuid>
#include <Qt>

#include <functional>
#include <iterator>
#include <optional>

// The items selected in a shown list, and the anchor that a Shift click extends from.
//
// A click is read by its modifiers: Ctrl (whatever else is held) toggles the clicked item and
// makes it the anchor; Shift selects the shown items from the anchor to the clicked one, both
// included, in place of the earlier selection, and leaves the anchor where it was; a plain
// click, and a Shift click with no anchor or with the anchor or the clicked item not shown,
// selects the clicked item alone and makes it the anchor.
//
// Items are told apart by id. The shown list is the caller's own (its rows, records or clips),
// read at each click through `idOf`, which gives an element's id; nothing of it is kept. A
// Shift click walks the list once, up to the later of its two ends, gathering the range on the
// way: a range over a million items costs one pass.
class AnchoredSelection
{
public:
    // Where the features that share this selection differ.
    struct Options
    {
        // A plain click on the only selected item empties the selection (the item stays the
        // anchor), so a second click takes back the first.
        bool plainClickOnOnlySelectedClears = false;
    };

    // What a click did, for the owner's own state (a primary item, a focus, a copy).
    enum class Outcome {
        added,         // Ctrl put the item into the selection
        removed,       // Ctrl took it out
        extended,      // Shift selected the range from the anchor
        selectedAlone, // the item alone is selected
        cleared,       // a plain click on the only selected item emptied the selection
    };

    AnchoredSelection() = default;
    explicit AnchoredSelection(Options options) : m_options(options) { }

    const Options &options() const { return m_options; }
    const QSet<QUuid> &selected() const { return m_selected; }
    const std::optional<QUuid> &anchor() const { return m_anchor; }
    bool contains(const QUuid &id) const { return m_selected.contains(id); }
    bool isEmpty() const { return m_selected.isEmpty(); }

    // Replaces the selection; the anchor stays (a marquee's selection, or one its owner pruned).
    void setSelected(const QSet<QUuid> &ids) { m_selected = ids; }
    void setAnchor(const std::optional<QUuid> &id) { m_anchor = id; }
    // The item alone, and the anchor on it; with none, nothing selected and no anchor.
    void selectOnly(const std::optional<QUuid> &id);

    // A click on `id` with the modifiers held, over the shown list `shown` (any range whose
    // elements `idOf` turns into ids). `anchorWhenUnset` is where a Shift click extends from
    // while no anchor is set; the anchor is not moved there.
    template<typename Shown, typename IdOf = std::identity>
    Outcome click(const QUuid &id, Qt::KeyboardModifiers modifiers, const Shown &shown, IdOf idOf = {},
                  const std::optional<QUuid> &anchorWhenUnset = std::nullopt)
    {
        if (modifiers.testFlag(Qt::ControlModifier))
            return toggle(id);
        if (modifiers.testFlag(Qt::ShiftModifier))
            return extend(id, shown, idOf, anchorWhenUnset);
        return clickAlone(id);
    }

    // The Ctrl rule: the item goes in or out, and becomes the anchor either way.
    Outcome toggle(const QUuid &id);

    // The Shift rule: the shown items from the anchor (else `anchorWhenUnset`) to `id`; without
    // either, or with one end not shown, a plain click.
    template<typename Shown, typename IdOf = std::identity>
    Outcome extend(const QUuid &id, const Shown &shown, IdOf idOf = {},
                   const std::optional<QUuid> &anchorWhenUnset = std::nullopt)
    {
        const std::optional<QUuid> anchor = m_anchor ? m_anchor : anchorWhenUnset;
        if (!anchor)
            return clickAlone(id);
        // One pass: up to the earlier of the two ends, then on to the other one, gathering the
        // range on the way; each id is read once.
        auto it = std::begin(shown);
        const auto end = std::end(shown);
        QUuid current;
        for (; it != end; ++it) {
            current = std::invoke(idOf, *it);
            if (current == *anchor || current == id)
                break;
        }
        if (it == end)
            return clickAlone(id);
        const QUuid other = current == *anchor ? id : *anchor;
        QSet<QUuid> range{current};
        if (current != other) {
            for (++it; it != end; ++it) {
                current = std::invoke(idOf, *it);
                range.insert(current);
                if (current == other)
                    break;
            }
            if (it == end)
                return clickAlone(id);
        }
        m_selected = std::move(range);
        return Outcome::extended;
    }

    // The plain rule: the item alone, and the anchor on it (or, with the option, an empty
    // selection when the item was the only one selected).
    Outcome clickAlone(const QUuid &id);

    // Every shown item; the anchor stays.
    template<typename Shown, typename IdOf = std::identity>
    void selectAll(const Shown &shown, IdOf idOf = {})
    {
        QSet<QUuid> all;
        all.reserve(qsizetype(std::distance(std::begin(shown), std::end(shown))));
        for (const auto &element : shown)
            all.insert(std::invoke(idOf, element));
        m_selected = std::move(all);
    }

    // Nothing selected; the anchor stays.
    void clear() { m_selected.clear(); }

private:
    Options m_options;
    QSet<QUuid> m_selected;
    std::optional<QUuid> m_anchor;
};
