// "Mozc 辞書に書き出し" and "QuickPhrase に書き出し" from the menu.
#include "core/export/MozcExport.h"
#include "core/export/QuickPhraseExport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/ui/FormsFixture.h"
#include "ui/forms/ExportReport.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/FileDialog.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <cstdlib>

namespace {

// Runs the two export actions of the settings menu against a scratch folder, then reads back the
// files they wrote and the messages the fixture collected. SetUp points HOME and XDG_DATA_HOME
// into that folder, which decides where the save dialog starts and where the QuickPhrase file
// goes. The Mozc export asks for a file, so a test calls chooseFile() before it triggers that
// action; the QuickPhrase export needs no answer. The ExportReport tests at the end need no form:
// they build result counts by hand and compare the finished text.
const std::string kBunrui = "[Sections]\r\nどうぶつ=\r\nその他=\r\n\r\n"
                            "[どうぶつ]\r\nネコ=\r\n\r\n[その他]\r\nわらい=\r\n";
// Four rows with the two readings interleaved: three have a face and the last has none. An export
// therefore reports 3 written and 1 left out, and must bring the two ネコ rows together.
const std::string kKao = "ネコ\t(=^・^=)\tn\r\nわらい\t(^o^)\tn\r\nネコ\tﾆｬｰ\tn\r\nわらい\t\tn\r\n";

class ExportMenuTest : public FormsFixture
{
protected:
    // Both variables are set before a test calls start(), and the 1 makes setenv replace a value
    // that is already there.
    void SetUp() override
    {
        FormsFixture::SetUp();
        ::setenv("HOME", dir.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    }
    void TearDown() override
    {
        // The handler holds this, so it must not outlive the test object.
        TFileDialog::setTestHandler({});
        ::setenv("HOME", m_home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        FormsFixture::TearDown();
    }
    // The save dialog answers with this file, noting where it started.
    void chooseFile(const std::string& path)
    {
        // FileName carries the proposal in and the choice out, and true stands for the user's OK.
        // The path is captured by value because the handler runs after chooseFile() has returned.
        TFileDialog::setTestHandler([this, path](TFileDialog& dialog) {
            offered = dialog.FileName.toStdString();
            dialog.FileName = QString::fromStdString(path);
            return true;
        });
    }
    // Stays empty until the dialog handler has run, so comparing it with a path also proves that
    // the dialog was opened.
    std::string offered;

private:
    // Read while the object is constructed, before SetUp() replaces HOME. The test for null is
    // needed because a std::string cannot be built from a null pointer.
    std::string m_home = std::getenv("HOME") ? std::getenv("HOME") : "";
};

TEST_F(ExportMenuTest, TheItemsComeLastAfterASeparator)
{
    start(kBunrui, kKao);
    // After them the paste setting, after a separator of its own, and the
    // input methods' item after that.
    const QList<QAction*> items = MainForm->ConfigMenu->actions();
    // indexOf gives -1 for a missing item, so end becomes 0 and the next check stops the test
    // before an index goes negative. With end at 5, the items from 0 to 4 are separator, Mozc,
    // QuickPhrase, separator, paste setting.
    const qsizetype end = items.indexOf(MainForm->PasteAfterCopyBtn) + 1;
    ASSERT_GE(end, 5);
    EXPECT_TRUE(items[end - 5]->isSeparator());
    EXPECT_EQ(items[end - 4], MainForm->MozcExportBtn);
    EXPECT_EQ(items[end - 3], MainForm->QuickPhraseExportBtn);
    EXPECT_TRUE(items[end - 2]->isSeparator());
    // Two more items must follow, or the reads at end and end + 1 would run past the list.
    ASSERT_GE(items.size(), end + 2);
    EXPECT_TRUE(items[end]->isSeparator());
    EXPECT_EQ(items[end + 1], MainForm->FeedBtn);
    EXPECT_EQ(MainForm->MozcExportBtn->text(), QStringLiteral("Mozc 辞書に書き出し(&M)"));
    EXPECT_EQ(MainForm->QuickPhraseExportBtn->text(), QStringLiteral("QuickPhrase に書き出し(&Q)"));
}

TEST_F(ExportMenuTest, MozcDictionaryIsWrittenWhereTheUserChose)
{
    start(kBunrui, kKao);
    chooseFile(dir.file("out.txt"));
    MainForm->MozcExportBtn->trigger();
    EXPECT_EQ(offered, dir.file("nikoriba-mozc.txt"));
    std::string bytes = readBytes(dir.file("out.txt"));
    // A UTF-8 byte order mark is accepted but not required. rfind with position 0 matches only at
    // the very start, so the same bytes further on would stay and fail the comparison.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    // The readings come out in hiragana, ネコ as ねこ, with the category as the last column. Rows are
    // grouped by reading: ﾆｬｰ, third in the face file, comes second here.
    EXPECT_EQ(
        bytes,
        "ねこ\t(=^・^=)\t顔文字\tどうぶつ\nねこ\tﾆｬｰ\t顔文字\tどうぶつ\nわらい\t(^o^)\t顔文字\tその他\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("3 件の顔文字を書き出しました。")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("顔文字が空: 1 件")))
        << messages[0].text.toStdString();
}

TEST_F(ExportMenuTest, AFailedWriteLeavesTheEarlierFileAsItWas)
{
    start(kBunrui, kKao);
    // Written before the limit below is in force, so that there is an earlier file to lose.
    writeBytes(dir.file("out.txt"), "earlier");
    chooseFile(dir.file("out.txt"));
    {
        // The limit lasts only as long as this block, so the export meets it while the later reads
        // and writes do not.
        const FileSizeLimit full(4);
        MainForm->MozcExportBtn->trigger();
    }
    EXPECT_EQ(readBytes(dir.file("out.txt")), "earlier");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Error);
    // The one error box names the file and the cause.
    EXPECT_EQ(messages[0].text,
              QString::fromStdString(dir.file("out.txt"))
                  + QStringLiteral(" に書き込めません。\nファイルが大きすぎます."));

    const std::string quickPhrase = dir.file("data/fcitx5/data/quickphrase.d/nikoriba.mb");
    // This first export runs without the limit and must succeed: its bytes are what the failed one
    // has to leave in place.
    MainForm->QuickPhraseExportBtn->trigger();
    const std::string written = readBytes(quickPhrase);
    {
        const FileSizeLimit full(4);
        MainForm->QuickPhraseExportBtn->trigger();
    }
    EXPECT_EQ(readBytes(quickPhrase), written);
    // The successful export added a message of its own, so the error is looked for at the end of
    // the list.
    EXPECT_EQ(messages.back().kind, MessageBox::Error);
    EXPECT_EQ(messages.back().text,
              QString::fromStdString(quickPhrase)
                  + QStringLiteral(" に書き込めません。\nファイルが大きすぎます."));
}

TEST_F(ExportMenuTest, QuickPhraseFileGoesWhereFcitx5LooksAndSaysHowToUseIt)
{
    start(kBunrui, kKao);
    MainForm->QuickPhraseExportBtn->trigger();
    const std::string path = dir.file("data/fcitx5/data/quickphrase.d/nikoriba.mb");
    const std::string bytes = readBytes(path);
    // The line breaks on both sides pin the entry to a whole line; a longer key ending in neko
    // would not match.
    EXPECT_NE(bytes.find("\nneko (=^・^=)\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\nwarai (^o^)\n"), std::string::npos) << bytes;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QString::fromStdString(path))) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("neko")));
}

// The whole message, for every kind of count: how many, each reason with
// its count in its place, the total of those left out.
TEST(ExportReport, SaysWhatWasWrittenAndWhatWasLeftOut)
{
    // The closing instructions are the same for each result of one kind, so they are held once and
    // appended to the expected texts.
    const QString mozcHow
        = QStringLiteral("\n\nMozc の辞書ツールの「管理」→「新規辞書にインポート」で取り込めます。");
    const QString quickPhraseHow = QStringLiteral(
        "\n\nfcitx5 を再起動してから、QuickPhrase のキー（標準では Super+` か Super+;）に続けて"
        "読みをローマ字で入力すると（ねこ なら neko、がーん なら ga-n）、顔文字が候補に出ます。");
    // Counts left at zero must produce no line. Where every reason occurs, the counts differ so
    // that a swapped or forgotten one shows: 1 + 20 + 300 + 4000 + 50000 gives 54321, one digit
    // for each reason. The path with %1 in it must come through unchanged, not be taken for a
    // placeholder when the text is put together.
    const struct {
        const char* what;
        QString text;
        QString expected;
    } cases[] = {
        {"mozc, nothing left out",
         ExportReport::text(MozcExportResult{.written = 3}),
         QStringLiteral("3 件の顔文字を書き出しました。") + mozcHow},
        {"mozc, some reasons",
         ExportReport::text(MozcExportResult{.written = 10, .emptyFace = 1, .badReading = 2, .repeated = 4}),
         QStringLiteral("10 件の顔文字を書き出しました。\n次の 7 件は除きました。\n顔文字が空: 1 件"
                        "\nMozc の読みに使えない文字を含む: 2 件\n同じ読みと顔文字が既出: 4 件")
             + mozcHow},
        {"mozc, every reason",
         ExportReport::text(MozcExportResult{.written = 0,
                                             .emptyFace = 1,
                                             .notText = 20,
                                             .badReading = 300,
                                             .tooLong = 4000,
                                             .repeated = 50000}),
         QStringLiteral("0 件の顔文字を書き出しました。\n次の 54321 件は除きました。\n顔文字が空: 1 件"
                        "\n文字として読めない、またはタブや改行を含む: 20 件"
                        "\nMozc の読みに使えない文字を含む: 300 件\n300 バイトを超える: 4000 件"
                        "\n同じ読みと顔文字が既出: 50000 件")
             + mozcHow},
        {"quickphrase, nothing left out",
         ExportReport::text(QuickPhraseResult{.path = "/home/u/nikoriba.mb", .written = 2}),
         QStringLiteral("2 件の顔文字を書き出しました。\n/home/u/nikoriba.mb") + quickPhraseHow},
        {"quickphrase, every reason",
         ExportReport::text(QuickPhraseResult{.path = "/tmp/100%1/ねこ.mb",
                                              .written = 7,
                                              .emptyFace = 1,
                                              .notText = 2,
                                              .noKey = 3,
                                              .repeated = 4}),
         QStringLiteral("7 件の顔文字を書き出しました。\n/tmp/100%1/ねこ.mb\n次の 10 件は除きました。"
                        "\n顔文字が空: 1 件\n文字として読めない、または NUL を含む: 2 件"
                        "\nローマ字にできない読み: 3 件\n同じキーと顔文字が既出: 4 件")
             + quickPhraseHow},
        // A repeat is no reading that gives no romaji.
        {"quickphrase, repeats alone",
         ExportReport::text(QuickPhraseResult{.path = "/p.mb", .written = 5, .repeated = 18}),
         QStringLiteral("5 件の顔文字を書き出しました。\n/p.mb\n次の 18 件は除きました。"
                        "\n同じキーと顔文字が既出: 18 件")
             + quickPhraseHow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.what;
}

// The QuickPhrase keys, "Super+X", a text names, in order and blank
// separated; markup and line breaks between the two halves do not count.
std::string superKeysIn(QString text)
{
    // Tags go first and leave nothing behind, so a key name split over two elements closes up.
    // Blanks are collapsed afterwards, since removing tags can bring several together and the
    // pattern below allows at most one on each side of the plus.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    QStringList keys;
    // Only the single character after the plus is captured. A key named twice is listed twice, so
    // the comparison also fails on a repeated mention.
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("Super ?\\+ ?(\\S)")).globalMatch(text))
        keys << QStringLiteral("Super+") + match.captured(1);
    return keys.join(QLatin1Char(' ')).toStdString();
}

// fcitx5 starts QuickPhrase with either of two keys by default: the message
// after the export, the README and the help page name the same ones.
TEST(ExportReport, TheMessageTheReadmeAndTheHelpNameTheSameQuickPhraseKeys)
{
    const std::string keys = "Super+` Super+;";
    EXPECT_EQ(superKeysIn(ExportReport::text(QuickPhraseResult{.path = "/p.mb", .written = 1})), keys);
    // Both documents are read from the source tree, so an edit to either is checked without
    // installing anything.
    for (const char* doc : {"/README.md", "/html/Nikoriba.htm"})
        EXPECT_EQ(superKeysIn(QString::fromStdString(readBytes(std::string(NIKORIBA_SOURCE_DIR) + doc))),
                  keys)
            << doc;
}

} // namespace
