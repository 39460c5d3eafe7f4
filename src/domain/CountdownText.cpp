/*
 * Turns the gap between two dates into short localized text. The gap becomes whole seconds, is
 * split into days, hours, minutes and seconds, and one or two neighbouring amounts go to ICU for
 * wording; a failure on the way gives an empty string.
 */
#include "domain/CountdownText.h"

#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/unistr.h>

#include <array>
#include <vector>

namespace {

icu::Locale icuLocale(const QLocale &locale)
{
    // QLocale::C stands for no real language, so it is mapped by hand instead of through its
    // language tag.
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

} // namespace

namespace CountdownText {

QString remaining(const QDateTime &until, const QDateTime &now, const QLocale &locale)
{
    if (!until.isValid() || !now.isValid())
        return {};
    const qint64 millis = now.msecsTo(until);
    // Adding 999 rounds up: 1 ms and 1000 ms both give 1, 1001 ms gives 2.
    qint64 left = millis <= 0 ? 0 : (millis + 999) / 1000;

    const std::array<qint64, 4> sizes{86'400, 3'600, 60, 1};
    const std::array<icu::MeasureUnit, 4> units{icu::MeasureUnit::getDay(), icu::MeasureUnit::getHour(),
                                                 icu::MeasureUnit::getMinute(), icu::MeasureUnit::getSecond()};
    std::array<qint64, 4> amounts{};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        amounts[i] = left / sizes[i];
        left %= sizes[i];
    }
    // The largest unit that counts (seconds when none does), then the next one when it isn't zero.
    std::size_t first = 0;
    // Stops at the seconds at the latest, so zero still prints. 7,500 seconds split into 0, 2, 5,
    // 0, and index 1 gives hours and minutes.
    while (first + 1 < amounts.size() && amounts[first] == 0)
        ++first;
    std::vector<icu::Measure> measures;
    UErrorCode status = U_ZERO_ERROR;
    for (std::size_t i = first; i < amounts.size() && i < first + 2; ++i) {
        // A gap of 1 day and 5 minutes shows the day alone, as the minutes aren't its neighbour.
        if (i > first && amounts[i] == 0)
            break;
        // The Measure takes ownership of the unit it is given, hence the clone.
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(amounts[i])), units[i].clone(), status);
    }
    if (U_FAILURE(status) || measures.empty())
        return {};
    icu::MeasureFormat format(icuLocale(locale), UMEASFMT_WIDTH_SHORT, status);
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    format.formatMeasures(measures.data(), int32_t(measures.size()), text, position, status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString remaining(const QDateTime &until, const QDateTime &now)
{
    return remaining(until, now, QLocale());
}

} // namespace CountdownText
