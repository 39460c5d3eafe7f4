/*
 * Keeps a floating bar of selection actions in step with the library's state. Changes to the
 * selection, navigation and results are filtered and then led to follow(), which updates the
 * count, the buttons and, if m_showsWithMode is set, whether the bar shows. The buttons only call
 * LibraryCommands; the bar reacts when the state reports the change.
 */
#include "views/library/SelectionBar.h"

#include "app/LibraryCommands.h"
#include "app/LibraryPage.h"
#include "app/LibraryState.h"
#include "views/design/Spacing.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"
#include "views/library/SelectionCountLabel.h"
#include "views/library/TrashToastView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr QMargins kPadding(16, 8, 16, 8);
constexpr int kSpacing = 12;

QPushButton *addButton(QHBoxLayout *row, const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setAutoDefault(false);
    // Reachable with Tab, but a click does not take the keyboard focus away from the page.
    button->setFocusPolicy(Qt::TabFocus);
    // Some air around the title, which the style leaves tight on wider titles.
    button->setMinimumWidth(button->sizeHint().width() + Spacing::m);
    row->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

} // namespace

SelectionBar::SelectionBar(const LibraryState &state, LibraryCommands &commands, QWidget *parent)
    : FloatingCapsule(Shadow{14, 4, 0.14}, kPadding, parent), m_state(state), m_commands(commands)
{
    setObjectName(QStringLiteral("selectionBar"));
    setAccessibleName(QStringLiteral("Selection"));

    auto *row = new QHBoxLayout;
    row->setSpacing(kSpacing);
    row->setContentsMargins(0, 0, 0, 0);

    m_count = new SelectionCountLabel(state.clock(), this);
    m_count->setObjectName(QStringLiteral("selectionCount"));
    m_count->setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    row->addWidget(m_count, 0, Qt::AlignVCenter);

    m_selectAll = addButton(row, QStringLiteral("Select All"), QStringLiteral("selectAllButton"), this);
    m_reveal = addButton(row, QStringLiteral("Show in Folder"), QStringLiteral("revealButton"), this);
    m_trash = addButton(row, QStringLiteral("Move to Trash"), QStringLiteral("trashButton"), this);
    // A destructive action reads in red.
    QPalette trashPalette = m_trash->palette();
    trashPalette.setColor(QPalette::ButtonText, SystemColors::color(SystemColor::red, palette()));
    m_trash->setPalette(trashPalette);
    m_done = addButton(row, QStringLiteral("Done"), QStringLiteral("doneButton"), this);
    // The prominent button: filled with the accent colour.
    QPalette donePalette = m_done->palette();
    donePalette.setColor(QPalette::Button, donePalette.color(QPalette::Highlight));
    donePalette.setColor(QPalette::ButtonText, donePalette.color(QPalette::HighlightedText));
    m_done->setPalette(donePalette);
    // Set after the title, because setting a button's text replaces its shortcut. A hidden
    // button's shortcut does not fire, so Escape works here only while the bar shows.
    m_done->setShortcut(QKeySequence(Qt::Key_Escape));
    // The cast is unchecked and relies on FloatingCapsule having installed a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);

    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_commands.selectAll(); });
    connect(m_reveal, &QPushButton::clicked, this, [this] { m_commands.revealSelected(); });
    connect(m_trash, &QPushButton::clicked, this, [this] { m_commands.requestTrashSelected(); });
    connect(m_done, &QPushButton::clicked, this, [this] { m_commands.endSelectionMode(); });

    connect(&state.selection(), &SelectionState::changed, this, [this](SelectionState::Changes what) {
        if (what & (SelectionState::Change::primary | SelectionState::Change::files | SelectionState::Change::mode))
            follow();
    });
    // Whether the file browser shows also hangs on the search.
    connect(&state.navigation(), &NavigationState::changed, this, [this](NavigationState::Changes what) {
        // Skips a change of roots alone; roots together with another flag still passes.
        if (what & ~NavigationState::Changes(NavigationState::Change::roots))
            follow();
    });
    connect(&state.results(), &ResultsState::changed, this, [this](ResultsState::Changes what) {
        if (what & (ResultsState::Change::searchText | ResultsState::Change::parsedQuery))
            follow();
    });
    // Hidden explicitly, so showing the parent does not reveal the bar. This must come before
    // follow(), which may show it at once if selection mode is already on.
    hide();
    follow();
}

QString SelectionBar::countText(qsizetype count)
{
    return SelectionCountLabel::countText(count);
}

void SelectionBar::follow()
{
    const qsizetype count = m_state.selection().selectedFileIDs().size();
    // The count counts only while the mode goes on: a bar coming in shows its count at once.
    const bool inMode = m_state.selection().isSelectionMode();
    // Entering the mode with one file passes false, as m_wasInMode still holds the old state;
    // selecting a second file then passes true. Leaving passes false again. The field must be
    // updated only after this call.
    m_count->setCount(count, m_wasInMode && inMode);
    m_wasInMode = inMode;
    m_selectAll->setVisible(LibraryPage::showsFileBrowser(m_state.navigation(), m_state.results()));
    // With nothing selected these two are disabled, while Done stays usable so the mode can be
    // left.
    m_reveal->setEnabled(count > 0);
    m_trash->setEnabled(count > 0);
    // Without this flag the bar's visibility is left to others, though its contents have been
    // updated above.
    if (!m_showsWithMode)
        return;
    if (m_state.selection().isSelectionMode()) {
        show();
        // Over the page, but under a trash notice, which is drawn above the bar.
        raise();
        // Stacking order holds among siblings, so only toasts that are direct children of the same
        // parent need raising, and only after the bar itself.
        if (parentWidget()) {
            for (TrashToastView *toast : parentWidget()->findChildren<TrashToastView *>(Qt::FindDirectChildrenOnly))
                toast->raise();
        }
    } else {
        hide();
    }
}
