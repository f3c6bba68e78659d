#pragma once

#include "core/feed/FeedSender.h"
#include "ui/widgets/ModalDialog.h"

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

// 入力メソッドへ送る: which input methods get our faces, where they go and
// when they were last sent. The dialog only shows and takes the choice;
// what OK does with it is the caller's.
class TFeedDialog : public TModalDialog
{
    Q_OBJECT

public:
    // The rows' keys, in the dialog's order.
    static constexpr std::array<const char*, 4> Keys{"Mozc", "QuickPhrase", "Anthy", "Skk"};

    explicit TFeedDialog(const FeedSender& sender, QWidget* parent = nullptr);

    // One per row, in Keys' order.
    std::array<QCheckBox*, 4> FeedChk;
    std::array<QLabel*, 4> WhereLbl;
    std::array<QLabel*, 4> SentLbl;
    QCheckBox* MozcConvertChk;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The choice as the boxes show it.
    FeedSender::Choice chosen() const;

protected:
    void FormActivate() override;

private:
    const FeedSender& m_sender;
};
