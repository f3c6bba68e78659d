// 入力メソッドへ送る: the menu item and its dialog, and a send after each
// kind of edit to the collection, against feeds that record what they get.
#include "core/feed/FeedFaces.h"
#include "core/settings/Settings.h"
#include "tests/feed/RecordingFeed.h"
#include "tests/ui/FormsFixture.h"
#include "ui/forms/BunruiNameUnit.h"
#include "ui/forms/FeedDialogUnit.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/main/FavoritePopups.h"
#include "ui/forms/main/FeedSync.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>
#include <ostream>

namespace {

using Strings = std::vector<std::string>;

// The order matters: the edits below name categories by index, 0 for ねこ科, 1 for いぬ科 and 2 for その他,
// which starts with no readings.
const std::string kBunrui = "[Sections]\r\nねこ科=\r\nいぬ科=\r\nその他=\r\n\r\n"
                            "[ねこ科]\r\nねこ=\r\n\r\n[いぬ科]\r\nいぬ=\r\n\r\n[その他]\r\n";
// とり stands in no category of kBunrui, which leaves a reading for the FileUnfiled edit to work on.
const std::string kKao = "ねこ\t(=^・^=)\tn\r\nいぬ\tU・ｪ・U\tn\r\nねこ\tﾆｬｰ\tn\r\nとり\t(・e・)\tn\r\n";
// What a feed should get from the two files above: faces grouped in category order, so both ねこ
// faces come before いぬ although いぬ stands between them in kKao. とり is filed nowhere and is left
// out.
const Strings kFiled{"ねこ|(=^・^=)|ねこ科", "ねこ|ﾆｬｰ|ねこ科", "いぬ|U・ｪ・U|いぬ科"};

// Flattens each face to reading|face|category and keeps the order, so a comparison also catches a
// face filed elsewhere or a changed category order.
Strings texts(const std::vector<FeedFace>& faces)
{
    Strings rows;
    for (const FeedFace& face : faces)
        rows.push_back(face.reading + "|" + face.face + "|" + face.category);
    return rows;
}

class FeedTest : public FormsFixture
{
protected:
    // The factory is set before the base SetUp and removed after the base TearDown, so the
    // recording feeds are in place for all of the base fixture's work.
    void SetUp() override
    {
        // Each log is shared with the RecordingFeed made for its key, so a test can set a feed's
        // behaviour and read its sends without holding the feed.
        for (const char* key : TFeedDialog::Keys)
            logs[key] = std::make_shared<FeedLog>();
        logs["Mozc"]->where = "~/.config/mozc/user_dictionary.db (ニコリバ)";
        // Too long for its label, so the dialog test can check how a place is shortened.
        logs["QuickPhrase"]->where
            = "/home/someone/with a rather long name/.local/share/fcitx5/data/quickphrase.d/nikoriba.mb";
        // Anthy plays the input method that is not installed: its row is disabled, and it gets no
        // send even with its setting on.
        logs["Anthy"]->found = false;
        // Each call makes new feeds in the order of TFeedDialog::Keys, but over the same logs, so
        // the counts carry on if the feeds are made again.
        FeedSync::setFactoryForTest([this] {
            FeedSender::Feeds feeds;
            for (const char* key : TFeedDialog::Keys)
                feeds.push_back(std::make_unique<RecordingFeed>(key, logs[key]));
            return feeds;
        });
        FormsFixture::SetUp();
    }
    void TearDown() override
    {
        FormsFixture::TearDown();
        // The factory holds a pointer to this fixture, so it must not outlive it.
        FeedSync::setFactoryForTest({});
    }

    // Has an entry for every key, zero included, so one comparison also shows which feeds got
    // nothing.
    std::map<std::string, std::size_t> sendCounts() const
    {
        std::map<std::string, std::size_t> counts;
        for (const auto& [key, log] : logs)
            counts[key] = log->sendCount();
        return counts;
    }
    // Messages of other kinds are dropped, so a question asked during an edit does not upset the
    // expected count.
    std::vector<MessageBox::Request> errors() const
    {
        std::vector<MessageBox::Request> found;
        for (const auto& message : messages) {
            if (message.kind == MessageBox::Error)
                found.push_back(message);
        }
        return found;
    }
    // The faces as the files hold them now.
    Strings filedNow() const
    {
        // Reads both paths and the stored favourites anew instead of asking the form, so an edit
        // has to be written before it shows here.
        return texts(
            CollectFeedFaces(bunruiPath, kaoPath, FaceFormat::Ime, collection->Favorites().Load()).faces);
    }
    // The dialog as the menu item opens it, then what steps do with it.
    void openDialog(const std::function<int(TFeedDialog&)>& steps)
    {
        // Registered before the trigger, because the dialog is answered while the trigger runs.
        // The steps return a result to close the dialog with, or 0 when they have clicked a button
        // themselves.
        answerDialog([steps](TModalDialog& dialog) {
            auto* feeds = dynamic_cast<TFeedDialog*>(&dialog);
            if (!feeds) {
                ADD_FAILURE() << "not the feed dialog: " << dialog.objectName().toStdString();
                return TModalDialog::mrCancel;
            }
            return steps(*feeds);
        });
        MainForm->FeedBtn->trigger();
    }
    // The edit's queued send.
    static void settle() { QCoreApplication::processEvents(); }

    std::map<std::string, std::shared_ptr<FeedLog>> logs;
};

TEST_F(FeedTest, TheMenuItemFollowsThePasteSettingAfterASeparator)
{
    const QList<QAction*> items = MainForm->ConfigMenu->actions();
    const qsizetype feed = items.indexOf(MainForm->FeedBtn);
    // Also fails for a missing item, as indexOf then gives -1, and keeps the two indexes below in
    // range.
    ASSERT_GE(feed, 2);
    EXPECT_EQ(MainForm->FeedBtn->text(), QStringLiteral("入力メソッドへ送る(&I)"));
    EXPECT_TRUE(items[feed - 1]->isSeparator());
    EXPECT_EQ(items[feed - 2], MainForm->PasteAfterCopyBtn);
}

// The rows in order, each with its input method's place and last send; an
// input method not on this machine cannot be chosen.
TEST_F(FeedTest, TheDialogShowsEachInputMethodInItsRow)
{
    start(kBunrui, kKao);
    const std::int64_t sentAt = 1'900'000'000;
    // Stored before the dialog opens, which has to read both values to tick the last row and show
    // its time.
    SaveFeedOn("Skk", true);
    SaveFeedSentAt("Skk", sentAt);
    openDialog([&](TFeedDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("入力メソッドへ送る"));
        const QString captions[] = {QStringLiteral("Mozc(&M)"),
                                    QStringLiteral("fcitx5 QuickPhrase(&Q)"),
                                    QStringLiteral("Anthy(&A)"),
                                    QStringLiteral("SKK(&S)")};
        // Row 2 is Anthy, disabled because its log says it was not found. Row 3 is ticked by the
        // stored setting alone.
        const bool enabled[] = {true, true, false, true};
        const bool checked[] = {false, false, false, true};
        for (std::size_t row = 0; row < 4; ++row) {
            SCOPED_TRACE(captions[row].toStdString());
            EXPECT_EQ(d.FeedChk[row]->text(), captions[row]);
            EXPECT_EQ(d.FeedChk[row]->isEnabled(), enabled[row]);
            EXPECT_EQ(d.FeedChk[row]->isChecked(), checked[row]);
            // The tooltip holds the whole place, even where the label shows a shortened one.
            EXPECT_EQ(d.WhereLbl[row]->toolTip().toStdString(), logs[TFeedDialog::Keys[row]]->where);
            // Nothing is cut off.
            EXPECT_LE(d.FeedChk[row]->sizeHint().width(), d.FeedChk[row]->width());
            EXPECT_LE(d.SentLbl[row]->sizeHint().width(), d.SentLbl[row]->width());
            if (row > 0) {
                EXPECT_GT(d.FeedChk[row]->y(), d.FeedChk[row - 1]->y()) << "rows out of order";
                EXPECT_EQ(d.WhereLbl[row]->y(), d.FeedChk[row]->y());
            }
        }
        // A place too long for its column keeps its end.
        EXPECT_TRUE(d.WhereLbl[1]->text().endsWith(QStringLiteral("quickphrase.d/nikoriba.mb")))
            << d.WhereLbl[1]->text().toStdString();
        EXPECT_LE(d.WhereLbl[1]->fontMetrics().horizontalAdvance(d.WhereLbl[1]->text()),
                  d.WhereLbl[1]->width());
        for (std::size_t row = 0; row < 3; ++row)
            EXPECT_EQ(d.SentLbl[row]->text(), QStringLiteral("未送信"));
        // Built with the same local time conversion, so the check does not depend on the machine's
        // time zone.
        EXPECT_EQ(d.SentLbl[3]->text(),
                  QDateTime::fromSecsSinceEpoch(sentAt).toString(QStringLiteral("yyyy/MM/dd HH:mm")));
        EXPECT_EQ(d.MozcConvertChk->text(), QStringLiteral("変換候補にも出す(&C)"));
        EXPECT_EQ(d.MozcConvertChk->isChecked(), FeedMozcConvertByDefault);
        EXPECT_GT(d.MozcConvertChk->y(), d.FeedChk[0]->y());
        EXPECT_LT(d.MozcConvertChk->y(), d.FeedChk[1]->y());
        EXPECT_EQ(d.OKBtn->text(), QStringLiteral("OK"));
        EXPECT_EQ(d.CancelBtn->text(), QStringLiteral("ｷｬﾝｾﾙ"));
        return TModalDialog::mrCancel;
    });
    // The expectations above sit in the handler, so this shows that there was a dialog for them to
    // run on.
    EXPECT_EQ(dialogsShown, 1);
}

// OK keeps the choice and sends at once to what it turned on; ｷｬﾝｾﾙ keeps
// nothing.
TEST_F(FeedTest, OkKeepsTheChoiceAndSendsCancelChangesNothing)
{
    start(kBunrui, kKao);
    // Clicks flip the boxes, so this turns the two feeds on only in a dialog that opened with them
    // off.
    const auto tick = [](TFeedDialog& d) {
        d.FeedChk[0]->click();
        d.FeedChk[1]->click();
        d.MozcConvertChk->click();
    };
    const std::string store = dir.file("config/Kirinoha.conf");
    // A missing settings file counts as empty, so Cancel may neither change the file nor create
    // one with content.
    const std::string before = exists(store) ? readBytes(store) : std::string();
    openDialog([&](TFeedDialog& d) {
        tick(d);
        d.CancelBtn->click();
        return 0;
    });
    EXPECT_EQ(
        sendCounts(),
        (std::map<std::string, std::size_t>{{"Mozc", 0}, {"QuickPhrase", 0}, {"Anthy", 0}, {"Skk", 0}}));
    EXPECT_EQ(exists(store) ? readBytes(store) : std::string(), before);

    openDialog([&](TFeedDialog& d) {
        EXPECT_FALSE(d.FeedChk[0]->isChecked()) << "ｷｬﾝｾﾙ kept the ticks";
        EXPECT_EQ(d.MozcConvertChk->isChecked(), FeedMozcConvertByDefault);
        tick(d);
        d.OKBtn->click();
        return 0;
    });
    // No settle() comes before this: the send that OK starts is done by the time the trigger
    // returns. That differs from an edit, whose send is queued.
    EXPECT_EQ(
        sendCounts(),
        (std::map<std::string, std::size_t>{{"Mozc", 1}, {"QuickPhrase", 1}, {"Anthy", 0}, {"Skk", 0}}));
    EXPECT_EQ(texts(logs["Mozc"]->sends.back()), kFiled);
    EXPECT_TRUE(LoadFeedState("Mozc").on);
    EXPECT_TRUE(LoadFeedState("QuickPhrase").on);
    EXPECT_FALSE(LoadFeedState("Skk").on);
    // One click flipped the box, so the stored value is the opposite of the default, whichever
    // that is.
    EXPECT_EQ(LoadFeedMozcConvert(), !FeedMozcConvertByDefault);
    EXPECT_TRUE(errors().empty());

    openDialog([](TFeedDialog& d) {
        EXPECT_TRUE(d.FeedChk[0]->isChecked());
        EXPECT_TRUE(d.FeedChk[1]->isChecked());
        EXPECT_NE(d.SentLbl[0]->text(), QStringLiteral("未送信"));
        EXPECT_EQ(d.SentLbl[3]->text(), QStringLiteral("未送信"));
        return TModalDialog::mrCancel;
    });
}

// A Mozc whose dictionary tool is open is told about once, and tried again
// by the timer until the send goes through.
TEST_F(FeedTest, APutOffSendIsTriedAgainUntilItGoesThrough)
{
    start(kBunrui, kKao);
    // More than one put-off, so the single message also shows that a retry put off again stays
    // silent.
    logs["Mozc"]->deferrals = 2;
    openDialog([](TFeedDialog& d) {
        d.FeedChk[0]->click();
        return TModalDialog::mrOk;
    });
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].text, QStringLiteral("Mozc の辞書ツールを閉じてください。閉じると送ります."));
    QTimer& retry = MainForm->feeds().retryTimer();
    EXPECT_TRUE(retry.isActive());
    EXPECT_EQ(retry.interval(), 10000);
    // Cuts the ten second wait to 10 ms. QTimer restarts a running timer when its interval is set.
    retry.setInterval(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs["Mozc"]->sendCount() == 1; }, 2000));
    // Leaves time for several more ticks at 10 ms, in which a timer that had not stopped could
    // send or complain again.
    QTest::qWait(50);
    EXPECT_FALSE(retry.isActive());
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_EQ(texts(logs["Mozc"]->sends.back()), kFiled);
}

// At start a feed on that was never sent to gets the faces; one sent to
// since the files last changed gets nothing.
TEST_F(FeedTest, AtStartSendsWhatChangedSinceTheLastSend)
{
    start(kBunrui, kKao);
    SaveFeedOn("Mozc", true);
    SaveFeedOn("Skk", true);
    // An hour from now is later than the files that start() has just written, so Skk counts as up
    // to date. Mozc has no send time stored.
    SaveFeedSentAt("Skk", FeedSender::UnixNow() + 3600);
    // This merely queues the work: nothing is sent until settle() lets the event loop run.
    MainForm->feeds().started();
    EXPECT_EQ(logs["Mozc"]->sendCount(), 0u) << "sent before the window was up";
    settle();
    EXPECT_EQ(logs["Mozc"]->sendCount(), 1u);
    EXPECT_EQ(logs["Skk"]->sendCount(), 0u);
}

// EditCase takes a FeedEditTest& in its function, while FeedEditTest names EditCase in its base,
// so one of them has to be declared ahead.
class FeedEditTest;

// Each kind of edit to the collection.
struct EditCase {
    const char* name;
    // GoogleTest finds this through argument-dependent lookup and prints the name instead of the
    // object's bytes.
    friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(FeedEditTest&)> edit;
    // Whether the faces differ from the file's at start.
    bool changes;
};

// Each parameter pairs an edit with whether a feed fails. The public methods let the edits, which
// are lambdas outside the class, queue their answers.
class FeedEditTest : public FeedTest, public testing::WithParamInterface<std::tuple<EditCase, bool>>
{
public:
    void answer(std::function<int(TModalDialog&)> a) { answerDialog(std::move(a)); }
    void answerYes() { answerMessage(MessageBox::mrYes); }
};

// After the edit each feed on gets the faces as the files hold them now,
// once; a failing one is said once, after the edit, which is done.
TEST_P(FeedEditTest, OneSendAfterTheEditAndAFailureIsItsOwnMessage)
{
    const auto& [c, failing] = GetParam();
    SaveFeedOn("Mozc", true);
    SaveFeedOn("QuickPhrase", true);
    SaveFeedOn("Anthy", true); // not on this machine
    start(kBunrui, kKao);
    ASSERT_EQ(filedNow(), kFiled);
    // Set after the start, so it is the send following the edit that fails.
    if (failing)
        logs["QuickPhrase"]->failure = "壊れています";
    c.edit(*this);
    const Strings now = filedNow();
    // An edit with changes false must leave the faces as filed, yet one send is still expected
    // below.
    EXPECT_EQ(now != kFiled, c.changes) << "the edit was not done";
    EXPECT_EQ(logs["Mozc"]->sendCount(), 0u) << "sent inside the edit's handler";
    settle();
    // A failed send is not counted in the log. Mozc still gets its faces, so one feed's failure
    // does not hold up another.
    EXPECT_EQ(sendCounts(),
              (std::map<std::string, std::size_t>{
                  {"Mozc", 1}, {"QuickPhrase", failing ? 0 : 1}, {"Anthy", 0}, {"Skk", 0}}));
    // Stops the test before back() is called on an empty list.
    ASSERT_EQ(logs["Mozc"]->sendCount(), 1u);
    EXPECT_EQ(texts(logs["Mozc"]->sends.back()), now);
    if (!failing) {
        // GoogleTest evaluates the streamed text only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(errors().empty()) << errors().front().text.toStdString();
        return;
    }
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors().back().text, QStringLiteral("fcitx5 QuickPhrase に送れませんでした: 壊れています."));
    // The same failure at the next edit is not said again.
    MainForm->feeds().collectionChanged();
    // Stands for the next edit: Mozc gets its second send, while QuickPhrase still fails but adds
    // no message.
    settle();
    EXPECT_EQ(logs["Mozc"]->sendCount(), 2u);
    EXPECT_EQ(errors().size(), 1u);
}

// Nine edits with two values of failing make 18 tests.
INSTANTIATE_TEST_SUITE_P(
    Edits, FeedEditTest,
    testing::Combine(
        testing::Values(
            EditCase{"AddCategory",
                     [](FeedEditTest& test) {
                         // A new category holds no readings, so the faces stay the same while the
                         // list grows from 3 entries to 4.
                         test.answer([](TModalDialog&) {
                             BunruiNameDlg->BunruiName->setText(QStringLiteral("とり科"));
                             return TModalDialog::mrOk;
                         });
                         MainForm->AddBtn->trigger();
                         ASSERT_EQ(MainForm->BunruiLB->count(), 4);
                     },
                     false},
            EditCase{"DeleteCategory",
                     [](FeedEditTest& test) {
                         // Index 1 is いぬ科. With it goes the filing of いぬ, whose face drops out of
                         // what is sent.
                         MainForm->BunruiLB->setItemIndex(1);
                         test.answerYes();
                         MainForm->DeleteBtn->trigger();
                     },
                     true},
            EditCase{"RenameCategory",
                     [](FeedEditTest& test) {
                         test.answer([](TModalDialog&) {
                             BunruiNameDlg->BunruiName->setText(QStringLiteral("ネコ科"));
                             return TModalDialog::mrOk;
                         });
                         MainForm->RenameBtn->trigger();
                     },
                     true},
            EditCase{"MoveCategory",
                     [](FeedEditTest&) {
                         // Moving いぬ科 to the front sends the same faces in another order, which
                         // counts as a change because texts() keeps the order.
                         MainForm->BunruiLB->setItemIndex(1);
                         const QPoint at = MainForm->BunruiLB->itemRect(0).center();
                         ASSERT_TRUE(MainForm->BunruiLBDragOver(MainForm->BunruiLB, at.x(), at.y()));
                         MainForm->BunruiLBDragDrop(MainForm->BunruiLB, at.x(), at.y());
                     },
                     true},
            EditCase{"DropReadings",
                     [](FeedEditTest&) {
                         // The source is the readings list, so the drop files readings under いぬ科
                         // instead of moving a category.
                         const QPoint at = MainForm->BunruiLB->itemRect(1).center();
                         ASSERT_TRUE(MainForm->BunruiLBDragOver(MainForm->YomiLB, at.x(), at.y()));
                         MainForm->BunruiLBDragDrop(MainForm->YomiLB, at.x(), at.y());
                     },
                     true},
            EditCase{"MoveReadingsByTheMenu", [](FeedEditTest&) { MainForm->MoveMenuClick(2); }, true},
            EditCase{"FileUnfiled", [](FeedEditTest&) { MainForm->FileUnfiledBtn->trigger(); }, true},
            EditCase{"AddFavourite",
                     [](FeedEditTest&) {
                         MainForm->KaoLB->setItemIndex(1);
                         MainForm->KaoLB->setFocus();
                         // Queued before the key press, since the popup is handled while keyClick
                         // is still running. If no popup opens, nothing is triggered and the
                         // changes check reports it.
                         QTimer::singleShot(0, MainForm, [] {
                             if (MainForm->favorites().KaoPopup->isVisible()) {
                                 MainForm->favorites().FavoriteBtn->trigger();
                                 MainForm->favorites().KaoPopup->close();
                             }
                         });
                         QTest::keyClick(MainForm->KaoLB, Qt::Key_F10, Qt::ShiftModifier);
                     },
                     true},
            EditCase{"NewSettings",
                     [](FeedEditTest& test) {
                         // OK with nothing altered leaves the same faces but must still lead to a
                         // send.
                         test.answer([](TModalDialog&) { return TModalDialog::mrOk; });
                         MainForm->N1->trigger();
                     },
                     false}),
        testing::Bool()));

} // namespace
