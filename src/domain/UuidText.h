#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// The text form of identifiers in storage, JSON and file names: upper-case 8-4-4-4-12 hex
// digits without braces ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
namespace UuidText {

QString toString(const QUuid &uuid);

// Reads exactly 36 characters in the 8-4-4-4-12 form, hex digits in either case; the nil
// UUID is accepted. Anything else (braces, spaces, missing or extra digits) gives nullopt.
std::optional<QUuid> parse(const QString &text);

} // namespace UuidText
