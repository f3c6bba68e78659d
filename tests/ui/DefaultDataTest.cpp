/*
 * Holds the face lists and category files under data/ to the rules the program relies on:
 * encoding, line ends, a minimum of content, and agreement between the two files of a pair.
 * Kao.txt goes with Kao.bnr, and Kao-mozc.txt with Kao-mozc.bnr. For each pair one test reads the
 * face list alone, and a second collects the readings filed under the categories and compares them
 * with those of the face list. The Mozc pair is also examined as raw bytes, where a parser would
 * hide repeated keys or odd line ends.
 */
#include "core/ini/IniFile.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/TextFileReader.h"
#include "tests/support/FaceLookup.h"
#include "ui/base/SjisCodec.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace {

const std::string kData = std::string(NIKORIBA_SOURCE_DIR) + "/data/";

// Bytes that decode to U+FFFD count as damaged; an empty string passes.
bool decodesCleanly(const std::string& bytes)
{
    const QString text = SjisCodec::decode(bytes);
    return !text.contains(QChar::ReplacementCharacter);
}

// Opened without the Text flag, so CR LF arrives unchanged and line ends can be counted. A file
// that cannot be opened gives the same empty array as an empty one.
QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Nothing when the text holds a character code page 932 lacks.
std::optional<std::string> toCodePage932(const QString& text)
{
    QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes.toStdString();
}

TEST(DefaultData, FaceFileIsCleanShiftJisWithEnoughFaces)
{
    TextFileReader reader(kData + "Kao.txt");
    std::map<std::string, int> facesPerReading;
    int faces = 0;
    std::string yomi;
    std::string kao;
    while (!reader.eof()) {
        const std::string line(reader.readLine());
        ASSERT_TRUE(decodesCleanly(line)) << line;
        ASSERT_EQ(line.find('\n'), std::string::npos) << "line ends other than CR LF";
        // OtherLine is the result that marks a face entry, with yomi and kao filled in. Lines with
        // another result are passed over uncounted.
        if (ParseKaoLine("IME", line, yomi, kao) == OtherLine) {
            ASSERT_FALSE(yomi.empty());
            ASSERT_FALSE(kao.empty());
            ++facesPerReading[yomi];
            ++faces;
        }
    }
    EXPECT_GE(faces, 300);
    EXPECT_GE(facesPerReading.size(), 60u);
}

TEST(DefaultData, EveryReadingIsFiledOnceAndHasFaces)
{
    TIniFile bnr(kData + "Kao.bnr");
    std::vector<std::string> categories;
    bnr.ReadSection("Sections", categories);
    EXPECT_GE(categories.size(), 8u);
    EXPECT_NE(std::find(categories.begin(), categories.end(), std::string(SonotaBunrui)), categories.end());

    // A multiset, so that a reading filed under two categories counts 2 and fails the check for
    // exactly one.
    std::multiset<std::string> filed;
    for (const std::string& category : categories) {
        EXPECT_TRUE(decodesCleanly(category));
        std::vector<std::string> readings;
        bnr.ReadSection(category, readings);
        for (const std::string& reading : readings) {
            filed.insert(reading);
            int found = 0;
            ForEachFaceOf(kData + "Kao.txt", FaceFormat::Ime, reading, [&](const std::string&) { ++found; });
            EXPECT_GT(found, 0) << reading;
        }
    }

    TextFileReader reader(kData + "Kao.txt");
    std::set<std::string> inFaceFile;
    std::string yomi;
    std::string kao;
    while (!reader.eof()) {
        if (ParseKaoLine("IME", std::string(reader.readLine()), yomi, kao) == OtherLine)
            inFaceFile.insert(yomi);
    }
    for (const std::string& reading : inFaceFile)
        EXPECT_EQ(filed.count(reading), 1u) << reading;
    // With each of the face file's readings filed once, equal sizes leave no room for a filed
    // reading that has no entry: 60 readings and one stray would give 61 against 60.
    EXPECT_EQ(filed.size(), inFaceFile.size());
}

// Mozc's export: UTF-8 without a BOM, LF, "reading TAB face TAB part of
// speech TAB comment".
TEST(DefaultData, MozcFaceFileIsUtf8WithManyFacesBeyondShiftJis)
{
    const QByteArray bytes = fileBytes(kData + "Kao-mozc.txt");
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith('\n'));
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    ASSERT_FALSE(decoder.hasError());

    QStringList lines = text.split(u'\n');
    lines.removeLast(); // what follows the last LF
    int outside = 0;
    for (const QString& line : lines) {
        // The split keeps empty parts, so an empty comment still makes four fields, while a stray
        // tab makes five and fails.
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        EXPECT_FALSE(fields[0].isEmpty()) << line.toStdString();
        EXPECT_FALSE(fields[1].isEmpty()) << line.toStdString();
        EXPECT_EQ(fields[2].toStdString(), "顔文字") << line.toStdString();
        if (!toCodePage932(fields[1]))
            ++outside;
    }
    // The check after this one asks that at least a third of the faces lie outside code page 932:
    // 50 of 150 lines would just pass.
    EXPECT_GE(lines.size(), 150);
    // The sample is there to show faces that only Unicode can hold.
    EXPECT_GE(outside * 3, lines.size());
}

TEST(DefaultData, EveryMozcReadingIsFiledOnceInShiftJis)
{
    TIniFile bnr(kData + "Kao-mozc.bnr");
    std::vector<std::string> categories;
    bnr.ReadSection("Sections", categories);
    ASSERT_GE(categories.size(), 8u);
    EXPECT_EQ(categories.back(), SonotaBunrui);
    std::multiset<std::string> filed;
    for (const std::string& category : categories) {
        EXPECT_TRUE(decodesCleanly(category));
        std::vector<std::string> readings;
        bnr.ReadSection(category, readings);
        filed.insert(readings.begin(), readings.end());
    }
    // ReadSection lists a key once per section, so count the key lines too.
    const QByteArray raw = fileBytes(kData + "Kao-mozc.bnr");
    EXPECT_EQ(raw.count('\n'), raw.count("\r\n"));
    // Key lines end in "=", section headers in "]", and blank lines have neither, so this counts
    // keys only. A reading written twice in one section raises the raw count but not filed.
    EXPECT_EQ(static_cast<std::size_t>(raw.count("=\r\n")), categories.size() + filed.size());

    // Mozc types "~" as WAVE DASH, which code page 932 lacks; its 81 60 reads
    // back as FULLWIDTH TILDE.
    std::set<std::string> inFaceFile;
    bool waveDash = false;
    for (const QByteArray& line : fileBytes(kData + "Kao-mozc.txt").split('\n')) {
        if (line.isEmpty())
            continue;
        QString reading = QString::fromUtf8(line.left(line.indexOf('\t')));
        // Looked for before the next line, because replace() changes reading in place and would
        // remove the character.
        waveDash = waveDash || reading.contains(QChar(0x301C));
        const std::optional<std::string> sjis = toCodePage932(reading.replace(QChar(0x301C), QChar(0xFF5E)));
        ASSERT_TRUE(sjis) << reading.toStdString();
        inFaceFile.insert(*sjis);
    }
    // Without a WAVE DASH in the sample the substitution above would go untested.
    EXPECT_TRUE(waveDash);
    for (const std::string& reading : inFaceFile)
        EXPECT_EQ(filed.count(reading), 1u) << SjisCodec::decode(reading).toStdString();
    // The loop before finds readings that are missing or filed twice; this one finds filed
    // readings that no face line has.
    for (const std::string& reading : filed)
        EXPECT_EQ(inFaceFile.count(reading), 1u) << SjisCodec::decode(reading).toStdString();
}

} // namespace
