#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The base of every error that reaches the user: each one says its own text, so a model
// catches this one type and shows message().
class AppError : public std::exception
{
public:
    // The text shown to the user.
    virtual QString message() const = 0;
    // The text to show for any failure: an AppError's message, else what() as UTF-8.
    static QString textOf(const std::exception &error)
    {
        if (const auto *appError = dynamic_cast<const AppError *>(&error))
            return appError->message();
        return QString::fromUtf8(error.what());
    }
    const char *what() const noexcept override { return m_what.constData(); }

protected:
    AppError() = default;
    // Keeps the text for what(); derived classes call it once their message is known.
    void setWhat(const QString &message) { m_what = message.toUtf8(); }

private:
    QByteArray m_what;
};
