#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// The icon of the application that downloaded a file, or a globe when that application isn't
// installed (or no application was recorded). Decorative: the text beside it names the source.
class AppSourceIcon : public QWidget
{
    Q_OBJECT

public:
    AppSourceIcon(std::optional<QString> agent, int size, QWidget *parent = nullptr);

    const std::optional<QString> &agent() const { return m_agent; }
    // Whether the application's own icon shows (false: the globe).
    bool showsApplicationIcon() const;

    // The name shown for a download source: the agent's display name, else the host when it
    // isn't empty, else "Unknown".
    static QString name(const std::optional<QString> &agent, const std::optional<QString> &host);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_agent;
    int m_size;
};
