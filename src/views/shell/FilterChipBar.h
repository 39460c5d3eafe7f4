#pragma once

#include "domain/FilterChip.h"

#include <QColor>
#include <QPalette>
#include <QScrollArea>

class LibraryCommands;
class ResultsState;
class QHBoxLayout;

// The criteria parsed from the search text, one removable chip each, in the model's order,
// above the file browser's results. Takes no room while there are none. The bar scrolls
// sideways when the chips don't fit, without scroll bars.
class FilterChipBar : public QScrollArea
{
    Q_OBJECT

public:
    FilterChipBar(const ResultsState &results, LibraryCommands &commands, QWidget *parent = nullptr);

    // The colour of a chip's dot: the category's tint, green for sizes, orange for dates and
    // archives, the secondary text colour for words.
    static QColor chipAccent(const FilterChip &chip, const QPalette &palette);

    // The chip widgets in order, each named "filterChip" with its chip's id in the "chipID"
    // property.
    QList<QWidget *> chipWidgets() const;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // As tall as the row of chips wants to be, or nothing without chips.
    void fitHeight();

    const ResultsState &m_results;
    LibraryCommands &m_commands;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_layout = nullptr;
};
