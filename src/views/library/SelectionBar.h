#pragma once

#include "views/common/FloatingCapsule.h"

class LibraryViewModel;
class QLabel;
class QPushButton;

// The floating bar of selection mode: how many files are picked, Select All (in the file
// browser), Show in Folder, Move to Trash and Done (also Escape). It shows itself while the
// model is in selection mode and sits centred near the bottom of its parent.
class SelectionBar : public FloatingCapsule
{
    Q_OBJECT

public:
    explicit SelectionBar(LibraryViewModel &model, QWidget *parent = nullptr);

    // "1 selected", "3 selected", "1,204 selected".
    static QString countText(qsizetype count);

private:
    void follow();

    LibraryViewModel &m_model;
    QLabel *m_count = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_trash = nullptr;
    QPushButton *m_done = nullptr;
};
