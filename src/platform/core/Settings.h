#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Defaults;

// The user's settings, each declared once here with its type and its default, over the INI
// file of `Defaults` (which keeps the keys as stored). Made by the composition root and handed
// to whoever reads or writes a setting; no other code names a key or repeats a default. Each
// setting has a getter (the stored value, or the default when it is missing or of another
// type), a setter, and a signal emitted after every write or removal of its key, equal value
// or not, whoever wrote it. Its default is public too, for the parts that may run without
// settings. GUI thread only.
//
// | key                   | type              | default               |
// |-----------------------|-------------------|-----------------------|
// | appearance            | case name         | "system"              |
// | defaultViewMode       | case name         | "grid"                |
// | shelfShakeToOpen      | bool              | true                  |
// | shelfDockAtEdges      | bool              | true                  |
// | shelfTopDropZone      | bool              | true                  |
// | shelfCollectClipboard | bool              | false                 |
// | shelfWatchedFolders   | JSON bytes        | none stored           |
// | shelfRecipes          | JSON bytes        | none stored           |
class Settings : public QObject
{
    Q_OBJECT

public:
    static constexpr bool shelfShakeToOpenDefault = true;
    static constexpr bool shelfDockAtEdgesDefault = true;
    static constexpr bool shelfTopDropZoneDefault = true;
    static constexpr bool shelfCollectClipboardDefault = false;

    // The store outlives the settings.
    explicit Settings(Defaults &store, QObject *parent = nullptr);

    // The settings window's colour scheme: "system", "light" or "dark". The setter stores only
    // one of these names.
    static const QStringList &appearanceNames();
    static QString appearanceDefault();
    QString appearance() const;
    void setAppearance(const QString &name);

    // The library's view mode as last chosen in the settings: "grid" or "list". The setter
    // stores only one of these names.
    static const QStringList &defaultViewModeNames();
    static QString defaultViewModeDefault();
    QString defaultViewMode() const;
    void setDefaultViewMode(const QString &name);

    // The drag gestures that open a shelf.
    bool shelfShakeToOpen() const;
    void setShelfShakeToOpen(bool on);
    bool shelfDockAtEdges() const;
    void setShelfDockAtEdges(bool on);
    bool shelfTopDropZone() const;
    void setShelfTopDropZone(bool on);

    // Whether copies are recorded into the clipboard history.
    bool shelfCollectClipboard() const;
    void setShelfCollectClipboard(bool on);

    // The watched folders and the recipes, as the JSON their stores read and write: none when
    // nothing is stored, empty bytes when what is stored is neither bytes nor text. Where a
    // stored list that can't be read is kept aside: "<key>.corrupt" beside the settings file.
    std::optional<QByteArray> shelfWatchedFolders() const;
    void setShelfWatchedFolders(const QByteArray &json);
    QString shelfWatchedFoldersAsidePath() const;
    std::optional<QByteArray> shelfRecipes() const;
    void setShelfRecipes(const QByteArray &json);
    QString shelfRecipesAsidePath() const;

Q_SIGNALS:
    void appearanceChanged();
    void defaultViewModeChanged();
    void shelfShakeToOpenChanged();
    void shelfDockAtEdgesChanged();
    void shelfTopDropZoneChanged();
    void shelfCollectClipboardChanged();
    void shelfWatchedFoldersChanged();
    void shelfRecipesChanged();

private:
    void storeCase(const QString &key, const QStringList &names, const QString &name);
    std::optional<QByteArray> storedData(const QString &key) const;
    QString asidePath(const QString &key) const;

    Defaults &m_store;
};
