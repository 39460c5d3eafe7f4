#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class LibraryViewModel;
class QCompleter;
class LineLimitedLabel;
class QLabel;
class QLineEdit;
class QSplitter;
class QStringListModel;
class ResultsPane;
class ToolbarContentView;
class WindowWidthKeeper;

// The frame of the library window: the sidebar, the results and the details column, with the
// title, the toolbar and the search field above the results. The window grows to the right
// while the details show and gives the width back when they hide. Space previews the selection
// unless a text field has the focus.
class LibrarySplitView : public QWidget
{
    Q_OBJECT

public:
    // The suggestions under the search field: only while its text is empty.
    static QStringList suggestionsFor(const QString &searchText);

    explicit LibrarySplitView(LibraryViewModel &model, QWidget *parent = nullptr);

    // "Library" with the subtitle "Home" on the home dashboard; elsewhere the results' title
    // and no subtitle.
    QString title() const;
    QString subtitle() const;
    // Whether the details column shows: details are on, the file browser shows and something is
    // selected.
    bool showsDetails() const;
    // Find: puts the keyboard focus in the search field with its text selected, so that typing
    // replaces it. Nothing while the frame is not on screen.
    void focusSearch();

    QWidget *sidebar() const { return m_sidebar; }
    ResultsPane *resultsPane() const { return m_results; }
    QWidget *inspector() const { return m_inspector; }
    ToolbarContentView *toolbar() const { return m_toolbar; }
    QLineEdit *searchField() const { return m_search; }
    QCompleter *searchSuggestions() const { return m_completer; }
    LineLimitedLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QSplitter *columns() const { return m_columns; }
    WindowWidthKeeper *widthKeeper() const { return m_widthKeeper; }

Q_SIGNALS:
    // The toolbar's shelf button.
    void toggleShelvesRequested();
    // The sidebar's Settings link.
    void settingsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The columns that their own views fill, one factory each.
    QWidget *makeSidebar(QWidget *parent);
    QWidget *makeInspector(QWidget *parent);

    QWidget *buildHeader(QWidget *parent);
    void updateTitle();
    void updateSearchField();
    void updateDetails();
    void showSuggestions();
    void chooseSuggestion(const QString &text);
    void pressSpace();

    LibraryViewModel &m_model;
    QSplitter *m_columns = nullptr;
    QSplitter *m_detailColumns = nullptr;
    QWidget *m_sidebar = nullptr;
    ResultsPane *m_results = nullptr;
    QWidget *m_inspector = nullptr;
    ToolbarContentView *m_toolbar = nullptr;
    LineLimitedLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLineEdit *m_search = nullptr;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_suggestions = nullptr;
    WindowWidthKeeper *m_widthKeeper = nullptr;
    bool m_detailsShown = false;
};
