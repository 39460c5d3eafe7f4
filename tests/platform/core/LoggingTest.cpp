#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "platform/core/Logging.h"

TEST(Logging, CategoriesAreNamedPerAreaWithDebugOffByDefault)
{
    const std::pair<const QLoggingCategory &, const char *> categories[] = {
        {lcShelf(), "app.kavvo.mac.Shelf"},       {lcShelfInbox(), "app.kavvo.mac.ShelfInbox"},
        {lcRecipes(), "app.kavvo.mac.Recipes"},   {lcClipboard(), "app.kavvo.mac.Clipboard"},
        {lcPlatform(), "app.kavvo.mac.Platform"}, {lcLibrary(), "app.kavvo.mac.Library"},
        {lcStore(), "app.kavvo.mac.Store"},
    };
    for (const auto &[category, name] : categories) {
        EXPECT_STREQ(category.categoryName(), name);
        EXPECT_FALSE(category.isDebugEnabled()) << name;
        EXPECT_TRUE(category.isInfoEnabled()) << name;
    }
}
