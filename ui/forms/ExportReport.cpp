/*
 * Turns an export's counts into the message shown afterwards. Each text overload pairs its
 * result's counts with their wording and adds how to take the file in; build lays them out: the
 * number written, the path if given, the total left out, the reasons and last the instructions.
 */
#include "ui/forms/ExportReport.h"

#include "core/export/MozcExport.h"
#include "core/export/QuickPhraseExport.h"
#include "ui/base/PathText.h"

QString ExportReport::text(const MozcExportResult& result)
{
    return build(result.written,
                 std::nullopt,
                 {
                     {result.emptyFace, QStringLiteral("顔文字が空")},
                     {result.notText, QStringLiteral("文字として読めない、またはタブや改行を含む")},
                     {result.badReading, QStringLiteral("Mozc の読みに使えない文字を含む")},
                     {result.tooLong, QStringLiteral("300 バイトを超える")},
                     {result.repeated, QStringLiteral("同じ読みと顔文字が既出")},
                 },
                 QStringLiteral("Mozc の辞書ツールの「管理」→「新規辞書にインポート」で取り込めます。"));
}

QString ExportReport::text(const QuickPhraseResult& result)
{
    return build(
        result.written,
        PathText::decode(result.path),
        {
            {result.emptyFace, QStringLiteral("顔文字が空")},
            {result.notText, QStringLiteral("文字として読めない、または NUL を含む")},
            {result.noKey, QStringLiteral("ローマ字にできない読み")},
            {result.repeated, QStringLiteral("同じキーと顔文字が既出")},
        },
        QStringLiteral(
            "fcitx5 を再起動してから、QuickPhrase のキー（標準では Super+` か Super+;）に続けて"
            "読みをローマ字で入力すると（ねこ なら neko、がーん なら ga-n）、顔文字が候補に出ます。"));
}

QString ExportReport::build(std::size_t written, const std::optional<QString>& where,
                            const std::vector<Reason>& reasons, const QString& howToUse)
{
    QString text = QStringLiteral("%1 件の顔文字を書き出しました。").arg(static_cast<qulonglong>(written));
    // Joined with +, not put in by arg, so a percent sign in the path stays as it is.
    if (where)
        text += QLatin1Char('\n') + *where;
    std::size_t total = 0;
    for (const Reason& reason : reasons)
        total += reason.count;
    if (total != 0)
        text += QStringLiteral("\n次の %1 件は除きました。").arg(static_cast<qulonglong>(total));
    // Counts of 2, 0 and 1 give a total of 3 and two lines, the middle reason being passed over.
    for (const Reason& reason : reasons) {
        // arg fills the lowest marker left, so a reason's own text must hold no %1 or the like, or
        // the count would land in it.
        if (reason.count != 0)
            text += QStringLiteral("\n%1: %2 件").arg(reason.why).arg(static_cast<qulonglong>(reason.count));
    }
    return text + QStringLiteral("\n\n") + howToUse;
}
