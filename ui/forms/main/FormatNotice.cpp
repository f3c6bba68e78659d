#include "ui/forms/main/FormatNotice.h"

#include "ui/base/MessageBox.h"
#include "ui/base/PathText.h"
#include "ui/widgets/FormatHint.h"

#include <algorithm>

void FormatNotice::faceListEmpty(QWidget* parent, const std::string& kaoFile, const std::string& fepKind)
{
    const FileIdentity identity = FileIdentity::Of(kaoFile);
    if (!identity.exists || std::find(m_told.begin(), m_told.end(), identity) != m_told.end())
        return;
    const QString format = QString::fromStdString(fepKind);
    const QString hint = FormatHint::textFor(kaoFile, format);
    if (hint.isEmpty())
        return;
    m_told.push_back(identity);
    MessageBox::show(parent,
                     MessageBox::Information,
                     QStringLiteral("顔文字ファイル %1 は形式「%2」の顔文字ファイルに見えません。\n%3\n"
                                    "形式は「ファイル」の「設定」で選べます。")
                         .arg(PathText::decode(kaoFile), format, hint),
                     QStringLiteral("情報"));
}
