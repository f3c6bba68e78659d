#include "core/CommonUtil.h"
#include "core/IniFile.h"
#include "core/KaoLookup.h"
#include "core/TextFileReader.h"
#include "ui/SjisCodec.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

const std::string kData = std::string(NIKORIBA_SOURCE_DIR) + "/data/";

bool decodesCleanly(const std::string& bytes)
{
    const QString text = SjisCodec::decode(bytes);
    return !text.contains(QChar::ReplacementCharacter);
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

    std::multiset<std::string> filed;
    for (const std::string& category : categories) {
        EXPECT_TRUE(decodesCleanly(category));
        std::vector<std::string> readings;
        bnr.ReadSection(category, readings);
        for (const std::string& reading : readings) {
            filed.insert(reading);
            int found = 0;
            FindKaoList(kData + "Kao.txt", "IME", reading, [&](const std::string&) { ++found; });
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
    EXPECT_EQ(filed.size(), inFaceFile.size());
}

} // namespace
