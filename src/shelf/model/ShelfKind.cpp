/*
 * Converts a ShelfKind to and from an object whose single known key names the case. Only the
 * watched case has a payload field, its folder id; the other payloads are written empty.
 */
#include "shelf/model/ShelfKind.h"

#include "shelf/model/ShelfDecodingError.h"
#include "shelf/model/ShelfJson.h"

namespace {

// Indexed by the value of Case, so the order must match the enum: watched is 2 and so is
// "watched". A new case also needs the loop bound in fromJson() raised.
constexpr const char *kCaseKeys[] = {"regular", "clipboard", "watched"};

} // namespace

nlohmann::ordered_json ShelfKind::toJson() const
{
    using Json = nlohmann::ordered_json;
    Json payload = Json::object();
    if (m_case == Case::watched)
        payload["folderID"] = ShelfJson::uuid(m_folderID);
    Json value = Json::object();
    value[kCaseKeys[int(m_case)]] = std::move(payload);
    return value;
}

ShelfKind ShelfKind::fromJson(const nlohmann::ordered_json &value)
{
    ShelfJson::requireObject(value, "kind");
    int found = -1;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        if (value.contains(kCaseKeys[i])) {
            found = i;
            ++count;
        }
    }
    // Unknown keys are not counted, but {"regular":{},"clipboard":{}} gives 2 and throws.
    if (count != 1)
        throw ShelfDecodingError(ShelfDecodingError::Kind::typeMismatch,
                                 QStringLiteral("Invalid number of keys found, expected one."));
    const auto &payload = value.at(kCaseKeys[found]);
    ShelfJson::requireObject(payload, kCaseKeys[found]);
    switch (Case(found)) {
    case Case::regular:
        return regular();
    case Case::clipboard:
        return clipboard();
    case Case::watched:
        return watched(ShelfJson::requiredUuid(payload, "folderID"));
    }
    return regular();
}
