// The clipboard panel closes on Escape, except while one of its text fields for a clip's title
// or a new tag is being edited: there Escape only leaves the field.

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/panel/ClipboardPanel.h"
#include "clipboard/views/ClipTextField.h"
#include "clipboard/views/ClipTitleField.h"
#include "clipboard/views/ClipboardSidebar.h"
#include "platform/core/Executors.h"
#include "support/FakeSystemClipboard.h"
#include "support/ManualClock.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ClipFieldEscapeTest, EscapeInAClipFieldLeavesTheFieldNotThePanel)
{
    FakeSystemClipboard board;
    Executors executors;
    ClipboardHistory history(std::nullopt, board, executors);
    Clip clip;
    clip.text = QStringLiteral("body");
    clip.title = QStringLiteral("Kept");
    history.setClips({clip});

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *title = new ClipTitleField(history, clip, content);
    auto *sidebar = new ClipboardSidebar(history, content);
    layout->addWidget(title);
    layout->addWidget(sidebar);
    ManualClock clock;
    ClipboardPanel panel(clock, content);
    QSignalSpy hides(&panel, &ClipboardPanel::hideRequested);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    title->startEditing();
    QTest::keyClick(title->textField(), Qt::Key_Escape);
    EXPECT_FALSE(title->isEditing());
    EXPECT_EQ(history.clips().first().title, QStringLiteral("Kept"));

    sidebar->startNewTag();
    QTest::keyClick(sidebar->newTagField(), Qt::Key_Escape);
    EXPECT_FALSE(sidebar->isAddingTag());
    EXPECT_TRUE(hides.isEmpty());

    // Anywhere else Escape still closes the panel.
    QTest::keyClick(content, Qt::Key_Escape);
    EXPECT_EQ(hides.size(), 1);
}
