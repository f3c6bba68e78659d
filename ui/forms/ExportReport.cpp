#include "ui/forms/ExportReport.h"

#include "core/export/MozcExport.h"
#include "core/export/QuickPhraseExport.h"
#include "ui/widgets/PathText.h"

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
                 QStringLiteral("\n次の %1 件は除きました。"),
                 QStringLiteral("Mozc の辞書ツールの「管理」→「新規辞書にインポート」で取り込めます。"));
}

QString ExportReport::text(const QuickPhraseResult& result)
{
    // One line names the reasons at once.
    return build(result.written,
                 PathText::decode(result.path),
                 {{result.emptyFace, {}}, {result.notText, {}}, {result.noKey, {}}, {result.repeated, {}}},
                 QStringLiteral("\n（ローマ字にできない読みなど %1 件は除きました）"),
                 QStringLiteral("fcitx5 を再起動してから、QuickPhrase のキー（標準では Super+;）に続けて"
                                "読みをローマ字で入力すると（ねこ なら neko）、顔文字が候補に出ます。"));
}

QString ExportReport::build(std::size_t written, const std::optional<QString>& where,
                            const std::vector<Reason>& reasons, const QString& leftOut,
                            const QString& howToUse)
{
    QString text = QStringLiteral("%1 件の顔文字を書き出しました。").arg(static_cast<qulonglong>(written));
    if (where)
        text += QLatin1Char('\n') + *where;
    std::size_t total = 0;
    for (const Reason& reason : reasons)
        total += reason.count;
    if (total != 0)
        text += leftOut.arg(static_cast<qulonglong>(total));
    for (const Reason& reason : reasons) {
        if (reason.count != 0 && !reason.why.isEmpty())
            text += QStringLiteral("\n%1: %2 件").arg(reason.why).arg(static_cast<qulonglong>(reason.count));
    }
    return text + QStringLiteral("\n\n") + howToUse;
}
