// What a screen reader reads of the library window's frame: the launch splash as one element,
// and the symbol-only buttons by their labels.

#include "support/LibraryViewFixture.h"
#include "views/shell/FilterChipBar.h"
#include "views/shell/LibrarySplitView.h"
#include "views/shell/ResultsPane.h"
#include "views/shell/SplashView.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QTest>

TEST(SplashAccessibility, TheSplashIsOneElementSayingKavvoIsLoading)
{
    SplashView splash;
    splash.resize(400, 300);
    splash.show();
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&splash);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Kavvo is loading"));
    // Neither its symbol nor its title "Kavvo" is read on its own.
    EXPECT_EQ(element->childCount(), 0);
    // The hit test takes screen coordinates, hence the mapping to global. The centre of the splash
    // must give no child, so that a reader exploring by position also finds one element and not
    // the parts inside it.
    EXPECT_EQ(element->childAt(splash.mapToGlobal(splash.rect().center()).x(),
                               splash.mapToGlobal(splash.rect().center()).y()),
              nullptr);
}

namespace {

class ShellAccessibilityTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        // The one file gives the window a library with a folder in it; the checks below are about
        // buttons and chips and do not depend on which files a search finds.
        addRoot(QStringLiteral("/home/me/Downloads"), {SeedFile(QStringLiteral("report.pdf"), 5'000'000, 2)});
        reload();
    }
};

} // namespace

TEST_F(ShellAccessibilityTest, TheSymbolOnlyButtonsReadTheirLabels)
{
    LibrarySplitView view(*model);
    view.resize(1280, 820);
    view.show();
    auto *search = view.findChild<QLineEdit *>(QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, QStringLiteral("pdfs over 5 mb"));
    // Typing does not search at once: the model waits for its debounce time, which passes only
    // when the clock is advanced by hand. Without this step the chips would not come and the wait
    // below would run out.
    clock.advance(std::chrono::milliseconds(LibraryViewModel::searchDebounceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->chips().size() == 2; }, 3000));
    // The model's chips and their widgets are waited for separately, since the bar may follow the
    // model later. Only when both count two is it right to take the widgets and index them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.resultsPane()->chipBar()->chipWidgets().size() == 2; }, 3000));
    const QList<QWidget *> chips = view.resultsPane()->chipBar()->chipWidgets();

    struct Case
    {
        const char *what;
        QWidget *button;
        QString label;
    };
    // The chip labels are read from the model, so each remove button must name the chip at the
    // same position: the first widget goes with the first chip, the second with the second.
    const QList<Case> cases{
        {"clipboard", view.findChild<QWidget *>(QStringLiteral("clipboardButton")), QStringLiteral("Clipboard")},
        {"shelf", view.findChild<QWidget *>(QStringLiteral("shelfButton")), QStringLiteral("Shelf")},
        {"first chip's remove", chips[0]->findChild<QWidget *>(QStringLiteral("removeChipButton")),
         QStringLiteral("Remove ") + model->chips()[0].label},
        {"second chip's remove", chips[1]->findChild<QWidget *>(QStringLiteral("removeChipButton")),
         QStringLiteral("Remove ") + model->chips()[1].label},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A lookup by object name gives null when the button is missing, and the trace above then
        // says which case it was.
        ASSERT_NE(c.button, nullptr);
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(c.button);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), c.label);
        EXPECT_EQ(element->role(), QAccessible::Button);
    }
    // For example, the size chip's button.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(cases[3].button)
                    ->text(QAccessible::Name)
                    .startsWith(QStringLiteral("Remove Over ")));
}
