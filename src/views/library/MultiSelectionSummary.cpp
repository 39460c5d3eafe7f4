/*
 * Summarises the selected files and offers buttons for acting on them together. Signals from the
 * selection and the results, as well as showing the widget, all lead to refresh(), which asks the
 * queries for the records and rewrites the fan, the count and the total. The buttons go straight
 * to LibraryCommands and carry no file list, so they act on the selection as it is when clicked.
 */
#include "views/library/MultiSelectionSummary.h"

#include "app/LibraryCommands.h"
#include "app/LibraryQueries.h"
#include "app/ResultsState.h"
#include "app/SelectionState.h"
#include "domain/ByteCountFormat.h"
#include "platform/desktop/FileIcons.h"
#include "views/common/FileIconFan.h"
#include "views/design/Spacing.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

MultiSelectionSummary::MultiSelectionSummary(const SelectionState &selection, const ResultsState &results,
                                             LibraryCommands &commands, const LibraryQueries &queries, QWidget *parent)
    : QWidget(parent), m_commands(commands), m_queries(queries)
{
    setObjectName(QStringLiteral("multiSelectionSummary"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    layout->setSpacing(Spacing::l);

    m_fan = new FileIconFan(this);
    layout->addWidget(m_fan);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xs);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("selectionCount"));
    m_count->setFont(TextStyles::font(TextStyle::headline));
    texts->addWidget(m_count);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("selectionTotalSize"));
    m_total->setFont(TextStyles::font(TextStyle::callout));
    m_total->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(m_total);
    layout->addLayout(texts);

    m_buttons = new QWidget(this);
    auto *buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(Spacing::s);
    layout->addWidget(m_buttons);
    connect(addButton(QStringLiteral("Open"), QStringLiteral("summaryOpen")), &QPushButton::clicked, this,
            [this] { m_commands.openSelected(); });
    connect(addButton(QStringLiteral("Preview"), QStringLiteral("summaryPreview")), &QPushButton::clicked, this,
            [this] { m_commands.previewSelected(); });
    connect(addButton(QStringLiteral("Show in Folder"), QStringLiteral("summaryShowInFolder")), &QPushButton::clicked,
            this, [this] { m_commands.revealSelected(); });
    connect(addButton(QStringLiteral("Copy Paths"), QStringLiteral("summaryCopyPaths")), &QPushButton::clicked, this,
            [this] { m_commands.copySelectedPath(); });
    QPushButton *trash = addButton(QStringLiteral("Move to Trash"), QStringLiteral("summaryMoveToTrash"));
    // Changes a copy of the button's own palette, so the other buttons keep their text colour.
    QPalette destructive = trash->palette();
    destructive.setColor(QPalette::ButtonText, SystemColors::color(SystemColor::red, palette()));
    trash->setPalette(destructive);
    connect(trash, &QPushButton::clicked, this, [this] { m_commands.requestTrashSelected(); });

    layout->addStretch();

    // The slot takes no argument, so every kind of selection change triggers a new read; results
    // count only when files changed.
    connect(&selection, &SelectionState::changed, this, &MultiSelectionSummary::refresh);
    connect(&results, &ResultsState::changed, this, [this](ResultsState::Changes what) {
        if (what & ResultsState::Change::files)
            refresh();
    });
    refresh();
}

// Needs m_buttons and its layout to exist already. Buttons appear in the order of the calls.
QPushButton *MultiSelectionSummary::addButton(const QString &title, const QString &name)
{
    auto *button = new QPushButton(title, m_buttons);
    button->setObjectName(name);
    // In a dialog, an auto-default button could be pressed by Enter; this rules that out.
    button->setAutoDefault(false);
    m_buttons->layout()->addWidget(button);
    m_buttons->layout()->setAlignment(button, Qt::AlignHCenter);
    return button;
}

void MultiSelectionSummary::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By the time the show event arrives the widget counts as visible, so the guard in refresh()
    // lets this call through and catches up on changes missed while hidden.
    refresh();
}

void MultiSelectionSummary::refresh()
{
    // Hidden, it reads nothing; showing it reads the selection again.
    if (!isVisible())
        return;
    const QList<std::shared_ptr<FileRecord>> files = m_queries.selectedFiles();
    QList<FileIconFan::Entry> icons;
    qint64 totalBytes = 0;
    // The total covers every file, while the fan stops at its maximum: with five files the count
    // and size include all five, but only the first kMaximumIcons icons are collected.
    for (const auto &file : files) {
        totalBytes += file->byteSize();
        if (icons.size() < FileIconFan::kMaximumIcons)
            icons.append({file->id(), FileIcons::icon(file->contentType())});
    }
    m_fan->setEntries(icons);
    // Counts the records found, grouped by the default locale, so 1200 may read "1,200 items". The
    // word is a fixed plural, which suits a page chosen for two or more ids.
    m_count->setText(QLocale().toString(qint64(files.size())) + QStringLiteral(" items"));
    m_total->setText(ByteCountFormat::string(totalBytes));
}
