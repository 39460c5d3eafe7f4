#pragma once

// One key of a fetch's order: an attribute (an index of the model's schema), its direction,
// and how texts compare: natural (byte order, numbers by value) or in localized standard order.
struct SortDescriptor
{
    enum class Comparator { natural, localizedStandard };

    int attribute = 0;
    bool ascending = true;
    Comparator comparator = Comparator::natural;

    static SortDescriptor forward(int attribute, Comparator comparator = Comparator::natural)
    {
        return {attribute, true, comparator};
    }
    static SortDescriptor reverse(int attribute, Comparator comparator = Comparator::natural)
    {
        return {attribute, false, comparator};
    }
};
