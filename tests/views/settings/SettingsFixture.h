#pragma once

// The settings window's parts over the real library view model, recipe store, watched-folder
// store and clipboard history, in a home of their own, with fake desktop applications and
// folder chooser, and hooks that record their calls.

#include "clipboard/engine/ClipboardHistory.h"
#include "platform/core/Defaults.h"
#include "platform/core/Settings.h"
#include "platform/core/Executors.h"
#include "shelf/feeds/WatchedFolderStore.h"
#include "shelf/recipes/ShelfRecipeStore.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeSourceApps.h"
#include "support/FakeSystemClipboard.h"
#include "support/LibraryViewFixture.h"
#include "support/TempHome.h"
#include "views/settings/SettingsServices.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

// Made before the library's fixture, so that everything after it lives in the temporary home
// and may use the executors.
struct SettingsHome
{
    TempHome home;
    Executors executors;
};

class SettingsFixture : public SettingsHome, public LibraryViewFixture
{
protected:
    SettingsFixture()
        : defaults(home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf")), settings(defaults), recipes(settings),
          watchedFolders(settings), history(std::nullopt, board, executors, clock)
    {
        services.settings = &settings;
        services.recipes = &recipes;
        services.watchedFolders = &watchedFolders;
        services.clipboardHistory = [this] { return &history; };
        services.sourceApps = &apps;
        services.folderChooser = &settingsChooser;
        services.files = &executors.io();
        services.applyDragSettings = [this] { ++dragSettingsApplied; };
        services.refreshWatchedFolders = [this] { ++watchedFoldersRefreshed; };
        // Like the shelves' feeds: the setting is stored, and the switch follows it.
        services.setClipboardCollecting = [this](bool on) {
            collectingCalls.append(on);
            if (storesCollecting)
                defaults.setBool(QStringLiteral("shelfCollectClipboard"), on);
        };
    }

    // Picks a choice as the user does: the picker shows it and reports the activation.
    static void choose(QComboBox *picker, int index)
    {
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }

    // The texts of a menu's entries, "" for a separator.
    static QStringList titles(const QMenu *menu)
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QString() : action->text());
        return texts;
    }

    static QAction *entry(const QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // The button of an open alert with that text (without its mnemonic mark).
    static QAbstractButton *alertButton(QMessageBox *alert, const QString &text)
    {
        for (QAbstractButton *button : alert->buttons())
            if (QString(button->text()).remove(QLatin1Char('&')) == text)
                return button;
        return nullptr;
    }

    FakeSystemClipboard board;
    Defaults defaults;
    Settings settings;
    ShelfRecipeStore recipes;
    WatchedFolderStore watchedFolders;
    ClipboardHistory history;
    FakeSourceApps apps;
    FakeFolderChooser settingsChooser;
    SettingsServices services;
    int dragSettingsApplied = 0;
    int watchedFoldersRefreshed = 0;
    QList<bool> collectingCalls;
    bool storesCollecting = true;
};
