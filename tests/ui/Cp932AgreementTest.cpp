#include "core/bunrui/BunruiCollection.h"
#include "core/text/CaseFold.h"
#include "core/text/Cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <string>

// The core's converter and Qt's decoder of the same name must read every
// two-byte code alike, and write every character back alike.
TEST(Cp932Agreement, EveryTwoByteCodeReadsAndWritesAsQtDoes)
{
    int decoded = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF)
            continue; // single-byte katakana, not lead bytes
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
            const QString qt = decoder.decode(QByteArrayView(bytes));
            const QString ours = QString::fromStdString(Cp932ToUtf8(bytes));
            if (decoder.hasError()) {
                EXPECT_TRUE(ours.contains(QChar::ReplacementCharacter)) << lead << ' ' << trail;
                continue;
            }
            ASSERT_EQ(ours, qt) << lead << ' ' << trail;
            ++decoded;
            if (ours.size() != 1)
                continue; // a one-byte code read with the byte after it
            QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
            const QByteArray qtBytes = encoder.encode(ours);
            std::string ourBytes;
            ASSERT_EQ(Utf8ToCp932(ours.toStdString(), ourBytes), !encoder.hasError()) << lead << ' ' << trail;
            if (!encoder.hasError()) {
                EXPECT_EQ(ourBytes, qtBytes.toStdString()) << lead << ' ' << trail;
            }
        }
    }
    EXPECT_GT(decoded, 7000); // the JIS X 0208 set and the vendor rows
}

// Where both write a character, they write the same bytes. Ours refuses,
// besides what Qt refuses, only what would read back as something else
// (private-use code points, the soft hyphen).
TEST(Cp932Agreement, EncodesWhatQtEncodesWhereItReadsBack)
{
    int refusedMore = 0;
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString text(QChar(static_cast<char16_t>(c)));
        QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
        const QByteArray qtBytes = encoder.encode(text);
        std::string ourBytes;
        const bool ours = Utf8ToCp932(text.toStdString(), ourBytes);
        if (ours) {
            ASSERT_FALSE(encoder.hasError()) << std::hex << static_cast<unsigned>(c);
            ASSERT_EQ(ourBytes, qtBytes.toStdString()) << std::hex << static_cast<unsigned>(c);
        } else if (!encoder.hasError()) {
            QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
            ASSERT_NE(decoder.decode(qtBytes), text) << std::hex << static_cast<unsigned>(c);
            ++refusedMore;
        }
    }
    EXPECT_LT(refusedMore, 2000); // the private-use area and a few more
}

// Category names are told apart by the core as the name dialog always told
// them apart: Qt's case folding of the decoded text. Every character a name
// can hold folds alike.
TEST(Cp932Agreement, CategoryNamesFoldAsQtFoldsThem)
{
    int folded = 0;
    for (int first = 0x20; first <= 0xFC; ++first) {
        const bool lead = (first >= 0x81 && first <= 0x9F) || first >= 0xE0;
        for (int trail = lead ? 0x40 : 0; trail <= (lead ? 0xFC : 0); ++trail) {
            std::string bytes(1, static_cast<char>(first));
            if (lead)
                bytes += static_cast<char>(trail);
            const std::string text = Cp932ToUtf8(bytes);
            const QString qt = QString::fromStdString(text);
            if (qt.contains(QChar::ReplacementCharacter))
                continue;
            ASSERT_EQ(SimpleCaseFold(text), qt.toCaseFolded().toStdString()) << first << ' ' << trail;
            folded += qt.toCaseFolded() != qt;
            const std::string other
                = qt.toUpper() != qt ? qt.toUpper().toStdString() : qt.toLower().toStdString();
            std::string otherBytes;
            if (other != text && Utf8ToCp932(other, otherBytes)) {
                EXPECT_EQ(BunruiCollection::SameName(bytes, otherBytes),
                          qt.compare(QString::fromStdString(other), Qt::CaseInsensitive) == 0)
                    << first << ' ' << trail;
            }
        }
    }
    // ASCII, full-width Latin, Greek, Cyrillic and the Roman numerals.
    EXPECT_GE(folded, 26 * 2 + 24 + 33 + 10);
}
