/*
 * Shows one recipe step as a row and reports edits without applying them. The constructor picks
 * the row's form from the step's kind, with a text field for rename and zip and a plain title for
 * the rest, and setStep() then fills in what can change. Typing emits `changed` with a newly built
 * step, while step() goes on returning the old one until the owner calls setStep().
 */
#include "views/settings/StepRow.h"

#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

StepRow::StepRow(const ShelfRecipeStep &step, int number, QWidget *parent) : QWidget(parent), m_step(step)
{
    setObjectName(QStringLiteral("stepRow"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(10, 4, 10, 4);
    line->setSpacing(8);
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("stepNumber"));
    m_number->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    m_number->setForegroundRole(QPalette::PlaceholderText);
    // The fixed widths of number and symbol line up the titles of all rows: 10 margin + 14 number
    // + 8 spacing + 18 symbol + 8 spacing puts each title at 58.
    m_number->setFixedWidth(14);
    line->addWidget(m_number);

    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("stepSymbol"));
    symbol->setPixmap(Symbol::pixmap(step.symbol(), 14, secondary));
    symbol->setAccessibleName(step.symbol());
    symbol->setFixedWidth(18);
    symbol->setAlignment(Qt::AlignCenter);
    line->addWidget(symbol);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    line->addWidget(m_title);
    // The form is settled here for the row's whole life, so a step of another kind needs a new
    // row.
    if (step.kind == ShelfRecipeStep::Kind::rename || step.kind == ShelfRecipeStep::Kind::zip) {
        const bool rename = step.kind == ShelfRecipeStep::Kind::rename;
        m_title->setText(rename ? QStringLiteral("Rename to") : QStringLiteral("Zip as"));
        m_field = new QLineEdit(this);
        m_field->setObjectName(rename ? QStringLiteral("renamePatternField") : QStringLiteral("zipNameField"));
        m_field->setPlaceholderText(rename ? QStringLiteral("{name} {n}") : QStringLiteral("Shelf {date}"));
        m_field->setAccessibleName(m_title->text());
        if (rename)
            m_field->setToolTip(QStringLiteral("{name} original name · {n} number · {date} today"));
        // textEdited is emitted for the user's typing but not for setText(), so a text set by
        // setStep() does not come back as an edit.
        connect(m_field, &QLineEdit::textEdited, this, [this, rename](const QString &text) {
            Q_EMIT changed(rename ? ShelfRecipeStep::rename(text) : ShelfRecipeStep::zip(text));
        });
        line->addWidget(m_field, 1);
    } else {
        // Takes up the free width in place of the field, keeping the remove button at the far
        // edge.
        line->addStretch(1);
    }

    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("removeStepButton"));
    m_remove->setAutoRaise(true);
    m_remove->setIcon(Symbol::pixmap(QStringLiteral("minus.circle.fill"), 16, secondary));
    m_remove->setAccessibleName(QStringLiteral("Remove step"));
    m_remove->setToolTip(QStringLiteral("Remove step"));
    // The row only passes the request on and stays as it is; removing the step is up to the
    // receiver.
    connect(m_remove, &QToolButton::clicked, this, &StepRow::removeRequested);
    line->addWidget(m_remove);

    // Comes last because it writes to the number label and to the field or title made above. A row
    // without a field gets its title only here.
    setStep(step, number);
}

void StepRow::setStep(const ShelfRecipeStep &step, int number)
{
    m_step = step;
    m_number->setText(QString::number(number));
    if (m_field) {
        const QString text = step.kind == ShelfRecipeStep::Kind::rename ? step.pattern : step.name;
        // setText() would move the cursor to the end. When an edit in the middle of the text comes
        // back from the owner unchanged, the texts are equal and the cursor stays where the user
        // is typing.
        if (m_field->text() != text)
            m_field->setText(text);
    } else {
        m_title->setText(step.title());
    }
}
