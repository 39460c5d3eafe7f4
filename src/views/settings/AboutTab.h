#pragma once

#include <QString>
#include <QWidget>

// The "About" tab: the version and build of this Kavvo and what it does with files.
class AboutTab : public QWidget
{
    Q_OBJECT

public:
    explicit AboutTab(QWidget *parent = nullptr);

    // The application's version, "0.1.0" when it has none.
    static QString versionText(const QString &applicationVersion);
    // The build number compiled in, "1" when it is empty.
    static QString buildText(const QString &buildNumber);
};
