/*
 * Runs the program's own forms inside a test, on files in a scratch folder and with queued answers
 * in place of a person. SetUp points the global file paths and the XDG folders there, creates the
 * forms and installs the handlers; TearDown takes all this away again. A test queues its answers
 * before the action that asks for them, writes the files, shows the main window, then drives the
 * lists with mouse and key events and reads back rows, find results or the category file.
 */
#include "tests/ui/FormsFixture.h"

#include "core/collection/LiveCollection.h"
#include "core/ini/IniFile.h"
#include "core/settings/Settings.h"
#include "ui/base/SjisCodec.h"
#include "ui/forms/Forms.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"

#include <QLocale>
#include <QTest>
#include <QTreeView>
#include <cstdlib>

void FormsFixture::SetUp()
{
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    // Copies go into the recent faces: never the real user's.
    ::setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.file("data home").c_str(), 1);
    bunruiPath = dir.file("Kao.bnr");
    kaoPath = dir.file("Kao.txt");
    BunruiFile = bunruiPath;
    KaoFile = kaoPath;
    FepKind = "IME";

    createForms();

    // Answers are used up in the order they were queued. A dialog with none left fails the test
    // and is cancelled, so the run goes on instead of waiting for a person.
    TModalDialog::setTestHandler([this](TModalDialog& dialog) {
        ++dialogsShown;
        if (m_dialogAnswers.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return TModalDialog::mrCancel;
        }
        // Taken off the queue before it runs, so an answer that opens a further dialog finds the
        // next one in front.
        auto answer = std::move(m_dialogAnswers.front());
        m_dialogAnswers.pop_front();
        return answer(dialog);
    });
    MessageBox::setTestHandler([this](const MessageBox::Request& request) {
        messages.push_back(request);
        // Unlike a dialog, a box without a queued answer is no failure: it gets mrOk, and the test
        // looks at messages itself.
        if (m_messageAnswers.empty())
            return MessageBox::mrOk;
        const int answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    });
}

void FormsFixture::createForms()
{
    // The old forms go first because they were made on the old collection, which the assignment
    // below frees.
    DestroyForms();
    collection
        = std::make_unique<LiveCollection>(&LiveCollection::FromSettings, QLocale().name().toStdString());
    CreateForms(*collection, settings);
}

void FormsFixture::TearDown()
{
    EXPECT_TRUE(m_dialogAnswers.empty()) << "a dialog expected by the test was not shown";
    TModalDialog::setTestHandler({});
    MessageBox::setTestHandler({});
    DestroyForms();
    collection.reset();
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("XDG_DATA_HOME");
}

void FormsFixture::answerDialog(std::function<int(TModalDialog&)> answer)
{
    m_dialogAnswers.push_back(std::move(answer));
}

void FormsFixture::answerDialog(int result)
{
    answerDialog([result](TModalDialog&) { return result; });
}

void FormsFixture::answerMessage(int result)
{
    m_messageAnswers.push_back(result);
}

std::vector<std::string> FormsFixture::entries(const TListBox* list)
{
    std::vector<std::string> result;
    for (int i = 0; i < list->count(); ++i)
        result.push_back(list->text(i).toStdString());
    return result;
}

std::string FormsFixture::sjis(const std::string& utf8)
{
    std::string bytes;
    EXPECT_TRUE(SjisCodec::encode(QString::fromStdString(utf8), bytes)) << utf8;
    return bytes;
}

std::vector<int> FormsFixture::selectedRows(const TListBox* list)
{
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i) {
        if (list->isSelected(i))
            rows.push_back(i);
    }
    return rows;
}

std::vector<std::string> FormsFixture::findResults()
{
    std::vector<std::string> rows;
    const QAbstractItemModel* shown = MainForm->FindBar->ResultLV->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < 3; ++column)
            texts.append(shown->index(row, column).data().toString());
        rows.push_back(texts.join('|').toStdString());
    }
    return rows;
}

void FormsFixture::click(TListBox* list, int row, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->itemRect(row).center());
}

void FormsFixture::doubleClick(TListBox* list, int row)
{
    const QPoint at = list->itemRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void FormsFixture::key(TListBox* list, Qt::Key key)
{
    QTest::keyClick(list, key);
}

void FormsFixture::start(const std::string& bunrui, const std::string& kao)
{
    // Written before the window shows, since its first activation loads them. These are the
    // fixture's own paths, so a test that has pointed KaoFile elsewhere still starts with that
    // file missing.
    writeBytes(bunruiPath, sjis(bunrui));
    writeBytes(kaoPath, sjis(kao));
    showMain();
}

void FormsFixture::showMain()
{
    MainForm->show();
    MainForm->activateWindow();
    // A fatal assertion leaves only this function; the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
}

std::vector<std::string> FormsFixture::section(const std::string& utf8Name) const
{
    std::vector<std::string> keys;
    // Reads the file afresh at each call, so it sees what the program has written since.
    TIniFile(bunruiPath).ReadSection(sjis(utf8Name), keys);
    std::vector<std::string> text;
    for (const std::string& key : keys)
        text.push_back(SjisCodec::decode(key).toStdString());
    return text;
}
