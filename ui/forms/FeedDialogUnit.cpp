/*
 * Shows one row per input method, with a box to turn it on, the place it is sent to and the time
 * of the last sending. FormActivate copies the state from the FeedSender into the widgets; chosen
 * reads the boxes back, and nothing here writes to the sender. A row's index is the link between
 * Keys and the widget arrays. The sender is held by reference, so it must outlive the dialog.
 */
#include "ui/forms/FeedDialogUnit.h"

#include "ui/widgets/DialogLayout.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {

// Both the label's width and the length its text is cut to; from 180 it ends at 436, short of the
// date column at 444.
constexpr int kWhereWidth = 256;

// Null when the sender has no feed of that key. The feed stays the sender's.
const InputMethodFeed* feedOf(const FeedSender& sender, const char* key)
{
    const auto& feeds = sender.feeds();
    const auto at
        = std::find_if(feeds.begin(), feeds.end(), [&](const auto& feed) { return feed->Key() == key; });
    return at == feeds.end() ? nullptr : at->get();
}

} // namespace

TFeedDialog::TFeedDialog(const FeedSender& sender, QWidget* parent)
    : TModalDialog(581, 201, parent)
    , m_sender(sender)
{
    setObjectName(QStringLiteral("FeedDlg"));
    setWindowTitle(QStringLiteral("入力メソッドへ送る"));
    DialogLayout::bevel(this, 8, 8, 565, 152);
    DialogLayout::label(this, "WhereCaption", 180, 16, QStringLiteral("送り先"));
    DialogLayout::label(this, "SentCaption", 444, 16, QStringLiteral("最後に送った日時"));
    // Each of these lists follows the order of Keys, so a new row needs an entry in all of them
    // and one more place in the widget arrays.
    static constexpr const char* kChkNames[] = {"MozcChk", "QuickPhraseChk", "AnthyChk", "SkkChk"};
    static constexpr const char* kWhereNames[] = {"MozcWhere", "QuickPhraseWhere", "AnthyWhere", "SkkWhere"};
    static constexpr const char* kSentNames[] = {"MozcSent", "QuickPhraseSent", "AnthySent", "SkkSent"};
    const QString captions[] = {QStringLiteral("Mozc(&M)"),
                                QStringLiteral("fcitx5 QuickPhrase(&Q)"),
                                QStringLiteral("Anthy(&A)"),
                                QStringLiteral("SKK(&S)")};
    // Rows come at 36, 84, 108 and 132: the box under Mozc's row takes 60.
    int top = 36;
    for (std::size_t row = 0; row < Keys.size(); ++row) {
        FeedChk[row] = DialogLayout::place<QCheckBox>(this, kChkNames[row], 16, top, 156, 20);
        FeedChk[row]->setText(captions[row]);
        WhereLbl[row] = DialogLayout::place<QLabel>(this, kWhereNames[row], 180, top, kWhereWidth, 20);
        SentLbl[row] = DialogLayout::place<QLabel>(this, kSentNames[row], 444, top, 120, 20);
        top += 24;
        if (row == 0) {
            // The ranking choice belongs to Mozc's row.
            MozcConvertChk = DialogLayout::place<QCheckBox>(this, "MozcConvertChk", 32, top, 200, 20);
            MozcConvertChk->setText(QStringLiteral("変換候補にも出す(&C)"));
            top += 24;
        }
    }
    OKBtn = DialogLayout::place<QPushButton>(this, "OKBtn", 213, 168, 75, 25);
    OKBtn->setText(QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = DialogLayout::place<QPushButton>(this, "CancelBtn", 293, 168, 75, 25);
    CancelBtn->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, FeedChk[0]);
    setTabOrder(FeedChk[0], MozcConvertChk);
    setTabOrder(MozcConvertChk, FeedChk[1]);
    setTabOrder(FeedChk[1], FeedChk[2]);
    setTabOrder(FeedChk[2], FeedChk[3]);

    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TFeedDialog::FormActivate()
{
    for (std::size_t row = 0; row < Keys.size(); ++row) {
        const InputMethodFeed* feed = feedOf(m_sender, Keys[row]);
        // Ticked by the stored choice even where the method is not found; the row's box is then
        // only greyed.
        FeedChk[row]->setChecked(m_sender.IsOn(Keys[row]));
        FeedChk[row]->setEnabled(feed && feed->Found());
        const QString where = feed ? QString::fromStdString(feed->Where()) : QString();
        // A long path shows its end: the file's name is what tells them apart.
        WhereLbl[row]->setText(WhereLbl[row]->fontMetrics().elidedText(where, Qt::ElideLeft, kWhereWidth));
        WhereLbl[row]->setToolTip(where);
        // Seconds since 1970, shown in local time; 0 stands for never sent.
        const std::int64_t sentAt = m_sender.SentAt(Keys[row]);
        SentLbl[row]->setText(
            sentAt == 0 ? QStringLiteral("未送信")
                        : QDateTime::fromSecsSinceEpoch(sentAt).toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    }
    MozcConvertChk->setChecked(m_sender.MozcConvert());
    // Follows whether Mozc's row can be used, not whether it is ticked.
    MozcConvertChk->setEnabled(FeedChk[0]->isEnabled());
    OKBtn->setFocus();
}

FeedSender::Choice TFeedDialog::chosen() const
{
    FeedSender::Choice choice;
    for (std::size_t row = 0; row < Keys.size(); ++row) {
        // Greyed boxes count too, so a method not found at present keeps the choice it had.
        if (FeedChk[row]->isChecked())
            choice.on.insert(Keys[row]);
    }
    choice.mozcConvert = MozcConvertChk->isChecked();
    return choice;
}
