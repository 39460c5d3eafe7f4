#include "platform/core/Logging.h"

Q_LOGGING_CATEGORY(lcShelf, "app.kavvo.mac.Shelf", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShelfInbox, "app.kavvo.mac.ShelfInbox", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecipes, "app.kavvo.mac.Recipes", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClipboard, "app.kavvo.mac.Clipboard", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "app.kavvo.mac.Platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLibrary, "app.kavvo.mac.Library", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "app.kavvo.mac.Store", QtInfoMsg)
