#pragma once

#include "shelf/recipes/ShelfRecipeStep.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// One step of a recipe in its editor: its number, its symbol, and either a field for the
// rename pattern or the archive name, or the step's title; then a button that removes it.
class StepRow : public QWidget
{
    Q_OBJECT

public:
    StepRow(const ShelfRecipeStep &step, int number, QWidget *parent = nullptr);

    // Shows another step of the same kind, or another number, keeping the field's cursor where
    // its text is unchanged.
    void setStep(const ShelfRecipeStep &step, int number);
    const ShelfRecipeStep &step() const { return m_step; }

    QLabel *numberLabel() const { return m_number; }
    // The pattern or archive-name field; none for the other kinds.
    QLineEdit *field() const { return m_field; }
    // The step's title, or "Rename to" / "Zip as" before the field.
    QLabel *titleLabel() const { return m_title; }
    QToolButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    // The user edited the step into `step`.
    void changed(const ShelfRecipeStep &step);
    void removeRequested();

private:
    ShelfRecipeStep m_step;
    QLabel *m_number = nullptr;
    QLabel *m_title = nullptr;
    QLineEdit *m_field = nullptr;
    QToolButton *m_remove = nullptr;
};
