#pragma once

#include <QLoggingCategory>

// Logging categories, one per area, named app.kavvo.<Area>. Debug output is off by
// default (enable with QT_LOGGING_RULES="app.kavvo.*.debug=true"); qCInfo is the normal
// level and qCWarning reports errors.
Q_DECLARE_LOGGING_CATEGORY(lcShelf)
Q_DECLARE_LOGGING_CATEGORY(lcShelfInbox)
Q_DECLARE_LOGGING_CATEGORY(lcRecipes)
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
// Hooks found missing by KAVVO_ASSERT (platform/core/Assert.h).
Q_DECLARE_LOGGING_CATEGORY(lcAssert)
