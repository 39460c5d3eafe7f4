#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The first-run screen: invites the user to choose the Downloads folder or another folder.
// Both buttons only ask; the folder panel and the adding of the folder belong to whoever
// listens to chooseFolder.
class WelcomeView : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomeView(QWidget *parent = nullptr);

    QPushButton *downloadsButton() const { return m_downloads; }
    QLabel *symbol() const { return m_symbol; }

Q_SIGNALS:
    // `suggestDownloads`: the folder panel should propose the Downloads folder.
    void chooseFolder(bool suggestDownloads);

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintProminent();

    QPushButton *m_downloads = nullptr;
    QLabel *m_symbol = nullptr;
};
