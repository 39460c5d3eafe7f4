/*
 * Defines once the category objects that the header declares, each with info as its lowest enabled
 * level unless logging rules say otherwise.
 */
#include "platform/core/Logging.h"

Q_LOGGING_CATEGORY(lcShelf, "app.kavvo.Shelf", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShelfInbox, "app.kavvo.ShelfInbox", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecipes, "app.kavvo.Recipes", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClipboard, "app.kavvo.Clipboard", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "app.kavvo.Platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLibrary, "app.kavvo.Library", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "app.kavvo.Store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAssert, "app.kavvo.Assert", QtInfoMsg)
