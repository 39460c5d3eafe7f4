#pragma once

// Screenshots of windows for a person to look at, when KAVVO_TEST_ARTIFACTS names a
// folder.

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

inline void saveArtifact(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("KAVVO_TEST_ARTIFACTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The whole screen, as the X server shows it (window manager frames and stacking included).
inline void saveScreenArtifact(const QString &name)
{
    const QString folder = qEnvironmentVariable("KAVVO_TEST_ARTIFACTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
