#include "ui/forms/main/FormatNotice.h"

#include "ui/base/MessageBox.h"
#include "ui/base/PathText.h"
#include "ui/widgets/FormatHint.h"

#include <algorithm>

void FormatNotice::faceListEmpty(QWidget* parent, const std::string& kaoFile, const std::string& fepKind)
{
    const FileIdentity identity = FileIdentity::Of(kaoFile);
    const auto looked = std::make_pair(identity, fepKind);
    if (!identity.exists || std::find(m_looked.begin(), m_looked.end(), looked) != m_looked.end())
        return;
    // Each file is looked at once, whatever it shows: a reading no face is
    // filed under is common, and its click reads nothing more.
    m_looked.push_back(looked);
    const QString format = QString::fromStdString(fepKind);
    const QString hint = FormatHint::textFor(kaoFile, format);
    if (hint.isEmpty())
        return;
    MessageBox::show(parent,
                     MessageBox::Information,
                     QStringLiteral("顔文字ファイル %1 は形式「%2」の顔文字ファイルに見えません。\n%3\n"
                                    "形式は「ファイル」の「設定」で選べます。")
                         .arg(PathText::decode(kaoFile), format, hint),
                     QStringLiteral("情報"));
}
