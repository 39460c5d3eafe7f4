/*
 * Walks through a table of logging categories and checks that each has its expected name, with
 * info messages on and debug messages off.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "platform/core/Logging.h"

TEST(Logging, CategoriesAreNamedPerAreaWithDebugOffByDefault)
{
    // The pairs hold references because a QLoggingCategory can't be copied; the accessors' own
    // objects are checked.
    const std::pair<const QLoggingCategory &, const char *> categories[] = {
        {lcShelf(), "app.kavvo.Shelf"},       {lcShelfInbox(), "app.kavvo.ShelfInbox"},
        {lcRecipes(), "app.kavvo.Recipes"},   {lcClipboard(), "app.kavvo.Clipboard"},
        {lcPlatform(), "app.kavvo.Platform"}, {lcLibrary(), "app.kavvo.Library"},
        {lcStore(), "app.kavvo.Store"},       {lcAssert(), "app.kavvo.Assert"},
    };
    for (const auto &[category, name] : categories) {
        EXPECT_STREQ(category.categoryName(), name);
        EXPECT_FALSE(category.isDebugEnabled()) << name;
        EXPECT_TRUE(category.isInfoEnabled()) << name;
    }
}
