#include <gtest/gtest.h>

#include "clipboard/engine/ClipClassifier.h"
#include "support/QtPrinters.h"

namespace {

QString describe(const QList<ClipDetection> &detections)
{
    QStringList parts;
    for (const ClipDetection &d : detections) {
        const QString name = caseName(d.kind);
        parts.append(d.kind == ClipDetectionKind::code ? name : name + "(" + d.value + ")");
    }
    return parts.join(", ");
}

struct Case
{
    const char *text;
    const char *expected;
};

void expectDetections(std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(describe(ClipClassifier::detections(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected))
            << c.text;
}

} // namespace

TEST(ClipClassifier, EmailAddresses)
{
    expectDetections({
        {"  Jane.Doe+news@Example.CO.uk \n", "email(Jane.Doe+news@Example.CO.uk)"},
        {"a@b.io", "email(a@b.io)"},
        {"a@b.c", ""},            // one-letter last label
        {"a@b.c0m", ""},          // digit in the last label
        {"a@-b.com", ""},         // label starting with a hyphen
        {"a b@c.com", ""},        // inner space
        {"a@b.com\nx", ""},       // no trailing line allowed
        {"jane@exämple.com", ""}, // only ASCII letters
    });
}

TEST(ClipClassifier, OneTimeCodesAndPhoneNumbers)
{
    expectDetections({
        {"2024", "oneTimeCode(2024)"},
        {"12345678", "oneTimeCode(12345678)"},
        {" 123 456 ", "oneTimeCode(123456)"},
        {"123-456", "oneTimeCode(123456)"},
        {"123", ""},
        {"123456789", "phone(123456789)"},
        {"+1 (555) 123-4567", "phone(+1 (555) 123-4567)"},
        {"555.123.4567", "phone(555.123.4567)"},
        {"192.168.100.200", "phone(192.168.100.200)"},
        {"3.141592653", ""},      // one full stop
        {"2024-01-15", ""},       // an ISO date
        {"1+2345678", ""},        // plus not first
        {"++12345678", ""},       // two plus signs
        {"-1234567", ""},         // must start with a digit, + or (
        {"1234567890123456", ""}, // 16 digits
        {"555 123 4567 ext", ""},
        {"\uFF11\uFF12\uFF13\uFF14", ""}, // full-width digits are not ASCII digits
    });
    EXPECT_TRUE(ClipClassifier::isOneTimeCode(" 4821\n"));
    EXPECT_FALSE(ClipClassifier::isOneTimeCode("48 21"));
}

TEST(ClipClassifier, Colours)
{
    expectDetections({
        {"#fff", "color(#FFFFFF)"},
        {"#FFCC0080", "color(#FFCC00)"},
        {"#a1B2c3", "color(#A1B2C3)"},
        {"#\uFF46\uFF46\uFF10", "color(#FFFF00)"}, // full-width hex digits
        {"#FFCC0", ""},
        {"#12345G", ""},
        {"#", ""},
        {"rgb(255, 204, 0)", "color(#FFCC00)"},
        {"RGBA( 255 ,204,0 , 50% )", "color(#FFCC00)"},
        {"rgba(1,2,3,.5)", "color(#010203)"},
        {"rgb(256,0,0)", ""},
        {"rgb(1,2)", ""},
        {"rgb(1,2,3", ""},
        {"#rgb(1,2,3)", ""}, // a leading # is only ever read as hex
    });
}

TEST(ClipClassifier, Code)
{
    expectDetections({
        {"let x = 1;", ""},                   // one line is never code
        {"a = 1;\nb = 2;", "code"},           // two semicolon lines
        {"Shopping\n  - milk\n  - eggs", ""}, // a bulleted list is no nesting
        {"Heading\n  \u2022 one\n  \u2022 two", ""},
        {"if (x) {\n  y()", "code"},         // ending { plus indentation
        {"Dear Sam\n  indented\nplain", ""}, // indentation alone is one signal
        {"print(a)\nfoo.bar(b);", "code"},   // two call lines
        {"x => y\nz", ""},                   // one signal only
        {"\n\n  \n", ""},
        {"func a() {\n\n}", "code"}, // blank lines are skipped
    });
    EXPECT_TRUE(ClipClassifier::looksLikeCode("  x;\n  y;"));
    EXPECT_FALSE(ClipClassifier::looksLikeCode("Dear Sam,\nthank you."));
}
