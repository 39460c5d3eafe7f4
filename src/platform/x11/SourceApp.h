#pragma once

#include <QIcon>
#include <QString>

// One application as the desktop knows it: its desktop-file id without ".desktop" (or its
// window class when no desktop file matches), its display name and its icon.
struct SourceApp
{
    QString id;
    QString name;
    QIcon icon;
};
