#pragma once

#include "core/collection/LiveCollection.h"
#include "core/settings/Settings.h"
#include "tests/support/TempDir.h"
#include "ui/base/MessageBox.h"
#include "ui/widgets/ModalDialog.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class TListBox;

// The six forms created as at start, on files in a fresh folder, with a
// person standing in for every dialog and message box.
class FormsFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The next dialog shown gets this answer (the function may fill the
    // dialog's fields first).
    void answerDialog(std::function<int(TModalDialog&)> answer);
    void answerDialog(int result);
    // The next message box gets this answer.
    void answerMessage(int result);

    // What the user sees: each entry's text, in UTF-8.
    static std::vector<std::string> entries(const TListBox* list);
    // Text written in the test (UTF-8) as the Shift_JIS bytes of the files.
    static std::string sjis(const std::string& utf8);
    static std::vector<int> selectedRows(const TListBox* list);
    // The find bar's results, each as "face|reading|category".
    static std::vector<std::string> findResults();

    // The keys of a section of the category file, as the user reads them.
    std::vector<std::string> section(const std::string& utf8Name) const;

    // Writes the two files (given in UTF-8) in Shift_JIS, then shows the
    // main window as at start.
    void start(const std::string& bunrui, const std::string& kao);
    void showMain();
    // The forms made as at start, on a collection of their own; the one
    // before goes with the forms it served.
    void createForms();

    // The user's mouse and keys on a list.
    static void click(TListBox* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void doubleClick(TListBox* list, int row);
    static void key(TListBox* list, Qt::Key key);

    TempDir dir;
    std::unique_ptr<LiveCollection> collection;
    // The program's own settings as read at start: a first start's.
    ProgramSettings settings;
    std::string bunruiPath;
    std::string kaoPath;
    std::vector<MessageBox::Request> messages;
    int dialogsShown = 0;

private:
    std::deque<std::function<int(TModalDialog&)>> m_dialogAnswers;
    std::deque<int> m_messageAnswers;
};
