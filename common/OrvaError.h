#pragma once

#include <QString>

#include <stdexcept>

// An error a user can meet. It ends the command that raised it; the command boundary shows
// its text in the default error box. The text is Turkish and says what went wrong and where.
class OrvaError : public std::runtime_error
{
public:
    explicit OrvaError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
