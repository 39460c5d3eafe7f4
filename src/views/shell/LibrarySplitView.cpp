/*
 * Two nested splitters make up the window's frame: the outer one holds the sidebar and a detail
 * column, and the inner one, under the header, holds the results and the inspector. State lives in
 * the view model. User actions such as typing, dragging the details shut or pressing Space call
 * the model, and its signals bring the title, search field and details column up to date. The
 * header has to be built before the signals are connected, because the toolbar, title and search
 * field that the update methods use are made there.
 */
#include "views/shell/LibrarySplitView.h"

#include "app/LibraryViewModel.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"
#include "views/library/InspectorView.h"
#include "views/common/LineLimitedLabel.h"
#include "views/library/SidebarView.h"
#include "views/shell/DetailsPane.h"
#include "views/shell/LibraryWindow.h"
#include "views/shell/ResultsPane.h"
#include "views/shell/TextTone.h"
#include "views/shell/ToolbarContentView.h"
#include "views/shell/WindowWidthKeeper.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The minimum and maximum bound what dragging can do; the ideal is only the width first asked for.
constexpr int kSidebarMinimum = 180;
constexpr int kSidebarIdeal = 200;
constexpr int kSidebarMaximum = 260;
// Also the floor for the results when updateDetails divides the width.
constexpr int kResultsMinimum = 420;
constexpr int kInspectorMinimum = 260;
constexpr int kInspectorMaximum = 360;
constexpr int kSearchWidth = 260;
// In a narrow window the search field gives up width down to this before the title does.
constexpr int kSearchMinimum = 160;
// The title keeps this much, its end elided.
constexpr int kTitleMinimum = 90;

// The toolbar row: the window background with a hairline under it.
class HeaderBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Surface::content(palette()));
        // Drawn after the fill, which would otherwise cover this bottom pixel row.
        painter.fillRect(QRect(0, height() - 1, width(), 1), Surface::hairline(palette()));
    }
};

} // namespace

QStringList LibrarySplitView::suggestionsFor(const QString &searchText)
{
    // Text is not trimmed: a single space already counts as a search and gets no suggestions.
    if (!searchText.isEmpty())
        return {};
    return {QStringLiteral("pdfs from last week over 5 mb"), QStringLiteral("images from today"),
            QStringLiteral("videos larger than 1 gb"), QStringLiteral("invoice pdf")};
}

LibrarySplitView::LibrarySplitView(LibraryViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("librarySplitView"));
    // The Space shortcut needs the focus in this widget or a child, so the frame can take the
    // focus itself.
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_columns = new QSplitter(Qt::Horizontal, this);
    m_columns->setObjectName(QStringLiteral("libraryColumns"));
    // Applies to both columns; the sidebar's exception follows below, once it has an index.
    m_columns->setChildrenCollapsible(false);
    layout->addWidget(m_columns);

    m_sidebar = makeSidebar(m_columns);
    m_sidebar->setMinimumWidth(kSidebarMinimum);
    m_sidebar->setMaximumWidth(kSidebarMaximum);
    m_columns->addWidget(m_sidebar);

    auto *detail = new QWidget(m_columns);
    detail->setObjectName(QStringLiteral("detailColumn"));
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    detailLayout->addWidget(buildHeader(detail));
    m_detailColumns = new QSplitter(Qt::Horizontal, detail);
    m_detailColumns->setObjectName(QStringLiteral("detailColumns"));
    m_results = new ResultsPane(m_model, m_detailColumns);
    m_results->setMinimumWidth(kResultsMinimum);
    m_detailColumns->addWidget(m_results);
    m_inspector = makeInspector(m_detailColumns);
    m_inspector->setMinimumWidth(kInspectorMinimum);
    m_inspector->setMaximumWidth(kInspectorMaximum);
    // Matches m_detailsShown, which starts false: updateDetails touches the column only when the
    // two states differ.
    m_inspector->hide();
    m_detailColumns->addWidget(m_inspector);
    m_detailColumns->setStretchFactor(0, 1);
    m_detailColumns->setStretchFactor(1, 0);
    m_detailColumns->setCollapsible(0, false);
    // Collapsing the details by dragging their edge closes them: that clears the selection,
    // while details stay on for the next one.
    m_detailColumns->setCollapsible(1, true);
    // A collapsed column reports size 0, but so does a hidden one, hence the check of
    // m_detailsShown.
    connect(m_detailColumns, &QSplitter::splitterMoved, this, [this] {
        if (m_detailsShown && m_detailColumns->sizes().value(1) == 0)
            m_model.select(std::nullopt);
    });
    detailLayout->addWidget(m_detailColumns, 1);
    m_columns->addWidget(detail);
    m_columns->setStretchFactor(0, 0);
    m_columns->setStretchFactor(1, 1);
    // The sidebar may be collapsed by dragging its edge, and dragged open again.
    m_columns->setCollapsible(0, true);
    m_columns->setCollapsible(1, false);
    m_columns->setSizes({kSidebarIdeal, 1000});

    // Has to exist before the first updateDetails below, which calls it unconditionally.
    m_widthKeeper = new WindowWidthKeeper(this);

    // Space previews, whatever is selected; text fields keep their Space, and a focused button or
    // picker acts as it would on its own.
    auto *space = new QShortcut(QKeySequence(Qt::Key_Space), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // A line edit claims Space before shortcuts are tried; buttons and pickers do not, so
    // pressSpace acts for them.
    connect(space, &QShortcut::activated, this, &LibrarySplitView::pressSpace);
    // Moving to another page or changing the query can alter both the title and whether the file
    // browser shows.
    for (auto changed : {&LibraryViewModel::navigationChanged, &LibraryViewModel::searchTextChanged,
                         &LibraryViewModel::parsedQueryChanged}) {
        connect(&m_model, changed, this, &LibrarySplitView::updateTitle);
        connect(&m_model, changed, this, &LibrarySplitView::updateDetails);
    }
    connect(&m_model, &LibraryViewModel::searchTextChanged, this, &LibrarySplitView::updateSearchField);
    connect(&m_model, &LibraryViewModel::showInspectorChanged, this, &LibrarySplitView::updateDetails);
    connect(&m_model, &LibraryViewModel::selectedFileIDsChanged, this, &LibrarySplitView::updateDetails);
    connect(m_toolbar, &ToolbarContentView::toggleShelvesRequested, this, &LibrarySplitView::toggleShelvesRequested);

    // The model may already hold a page, a query and a selection, whose signals were sent before
    // this view was connected.
    updateTitle();
    updateSearchField();
    updateDetails();
}

QString LibrarySplitView::title() const
{
    return m_model.showsHomeDashboard() ? QStringLiteral("Library") : m_model.resultTitle();
}

QString LibrarySplitView::subtitle() const
{
    return m_model.showsHomeDashboard() ? QStringLiteral("Home") : QString();
}

bool LibrarySplitView::showsDetails() const
{
    // An empty selection hides the column without switching details off, so the next selection
    // brings it back.
    return m_model.showInspector() && m_model.showsFileBrowser() && !m_model.selectedFileIDs().isEmpty();
}

void LibrarySplitView::focusSearch()
{
    if (!m_search->isVisible())
        return;
    // If the field is empty, gaining the focus also offers the suggestions, by way of eventFilter.
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

QWidget *LibrarySplitView::makeSidebar(QWidget *parent)
{
    auto *sidebar = new SidebarView(m_model.navigation(), m_model.dashboard(), m_model.indexing(), m_model, parent);
    connect(sidebar, &SidebarView::settingsRequested, this, &LibrarySplitView::settingsRequested);
    return sidebar;
}

QWidget *LibrarySplitView::makeInspector(QWidget *parent)
{
    return new InspectorView(m_model.selection(), m_model.results(), m_model, m_model, parent);
}

QWidget *LibrarySplitView::buildHeader(QWidget *parent)
{
    auto *header = new HeaderBar(parent);
    header->setObjectName(QStringLiteral("libraryToolbar"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 8, 12, 8);
    layout->setSpacing(10);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    // One line that ends in "…" when the toolbar leaves it too little room.
    m_title = new LineLimitedLabel(QString(), 1, header);
    m_title->setObjectName(QStringLiteral("windowTitle"));
    m_title->setFont(TextStyles::font(TextStyle::headline));
    // A title that looks like markup is shown letter for letter.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_title->setMinimumWidth(kTitleMinimum);
    titles->addWidget(m_title);
    m_subtitle = new QLabel(header);
    m_subtitle->setObjectName(QStringLiteral("windowSubtitle"));
    m_subtitle->setFont(TextStyles::font(TextStyle::caption));
    TextTones::apply(m_subtitle, TextTone::secondary);
    titles->addWidget(m_subtitle);
    layout->addLayout(titles, 2);

    m_toolbar =
        new ToolbarContentView(m_model.navigation(), m_model.results(), m_model, m_model.clipboardHistory(), header);
    layout->addWidget(m_toolbar);

    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setPlaceholderText(QStringLiteral("Search files, content, or source…"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(kSearchMinimum);
    m_search->setMaximumWidth(kSearchWidth);
    m_search->addAction(
        QIcon(Symbol::pixmap(QStringLiteral("magnifyingglass"), 16, TextTones::color(TextTone::secondary, palette()))),
        QLineEdit::LeadingPosition);
    // Every change of the text searches: typing, the clear button and a chosen suggestion. Text
    // set from the model is already its search text.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_model.searchText())
            m_model.updateSearch(text);
    });
    // textEdited is not sent for setText, so a chosen suggestion or text from the model does not
    // come through here.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            showSuggestions();
        else
            m_completer->popup()->hide();
    });
    m_search->installEventFilter(this);
    // Room beyond what each wants goes first to the search field, up to its width, then to the
    // title; short of room, the title gives up its width first.
    layout->addWidget(m_search, 1);

    m_suggestions = new QStringListModel(this);
    m_completer = new QCompleter(m_suggestions, this);
    m_completer->setObjectName(QStringLiteral("searchSuggestions"));
    // The list is shown whole, whatever the prefix; suggestionsFor decides alone what is in it.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Unlike QLineEdit::setCompleter, this only ties the popup to the field. When it opens and
    // what a choice does stay with showSuggestions and chooseSuggestion.
    m_completer->setWidget(m_search);
    m_completer->popup()->setObjectName(QStringLiteral("searchSuggestionsPopup"));
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &LibrarySplitView::chooseSuggestion);
    // As tall with or without a subtitle, so that the page below never jumps.
    m_subtitle->setText(QStringLiteral("Home"));
    // Measured while the subtitle holds text, before updateTitle can hide it. A hint of 44 gives
    // 48; a hint of 56 stays 56.
    header->setFixedHeight(std::max(header->sizeHint().height(), 48));
    return header;
}

void LibrarySplitView::updateTitle()
{
    const QString title = this->title();
    const QString subtitle = this->subtitle();
    m_title->setFullText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    // While hidden, the frame leaves the window's title alone; showEvent sets it once the frame
    // appears.
    if (isVisible())
        window()->setWindowTitle(LibraryWindow::titleFor(title));
}

void LibrarySplitView::updateSearchField()
{
    const QString &text = m_model.searchText();
    // Typing comes back here through the model with the text already in the field. Setting it
    // again would move the cursor to the end, which disturbs an edit in the middle.
    if (m_search->text() != text)
        m_search->setText(text);
    m_suggestions->setStringList(suggestionsFor(text));
}

void LibrarySplitView::updateDetails()
{
    const bool show = showsDetails();
    // Several signals lead here, often with no change. Without this test every new selection would
    // undo a column width the user had dragged.
    if (show != m_detailsShown) {
        m_detailsShown = show;
        m_inspector->setVisible(show);
        if (show) {
            const int total = m_detailColumns->width();
            // Giving the column a width above 0 also reopens it after it was collapsed by
            // dragging. With a total of 600 and details of, say, 300, the results ask for 420
            // rather than 300, and the splitter settles the difference.
            m_detailColumns->setSizes({std::max(kResultsMinimum, total - DetailsPane::width), DetailsPane::width});
        }
    }
    m_widthKeeper->update(show, DetailsPane::width);
}

void LibrarySplitView::showSuggestions()
{
    m_suggestions->setStringList(suggestionsFor(m_model.searchText()));
    // eventFilter queues this call, so by now the text may have been filled in or the focus may
    // have moved on.
    if (m_suggestions->rowCount() == 0 || !m_search->hasFocus())
        return;
    m_completer->setCompletionPrefix(QString());
    // The rectangle sets the popup's width and position; the 2 extra pixels leave a gap under the
    // field.
    m_completer->complete(m_search->rect().adjusted(0, 0, 0, 2));
}

void LibrarySplitView::chooseSuggestion(const QString &text)
{
    // Choosing "images from today" changes the text, the textChanged handler finds that it differs
    // from the model's, and the search starts there.
    m_search->setText(text);
}

void LibrarySplitView::pressSpace()
{
    // Null when nothing has the focus; both casts then give null and the selection is previewed.
    QWidget *focus = QApplication::focusWidget();
    if (auto *button = qobject_cast<QAbstractButton *>(focus)) {
        // Shows the button going down and then clicks it, as its own Space handling would have
        // done.
        button->animateClick();
        return;
    }
    if (auto *picker = qobject_cast<QComboBox *>(focus)) {
        picker->showPopup();
        return;
    }
    m_model.previewSelected();
}

bool LibrarySplitView::eventFilter(QObject *watched, QEvent *event)
{
    // Clicking a field that already has the focus sends no FocusIn, so presses are watched too. A
    // first click can queue the call twice, which merely opens the same list again.
    if (watched == m_search && m_search->text().isEmpty()
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
        // Show once the field has the focus.
        QMetaObject::invokeMethod(this, &LibrarySplitView::showSuggestions, Qt::QueuedConnection);
    }
    // The event is passed on, so the field still takes the focus and places its cursor.
    return QWidget::eventFilter(watched, event);
}

void LibrarySplitView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Makes up for title changes that updateTitle skipped while the frame was hidden.
    window()->setWindowTitle(LibraryWindow::titleFor(title()));
}
