#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

struct MozcExportResult;
struct QuickPhraseResult;

// What the main window says after writing the faces out for an input
// method: how many were written, where, how many were left out and why, and
// how to take the file in.
class ExportReport
{
public:
    static QString text(const MozcExportResult& result);
    static QString text(const QuickPhraseResult& result);

private:
    // Faces left out for one reason.
    struct Reason {
        std::size_t count;
        QString why;
    };
    // where: the file written, or none when the user chose it. The total
    // left out, then each reason's count, when any face was left out.
    static QString build(std::size_t written, const std::optional<QString>& where,
                         const std::vector<Reason>& reasons, const QString& howToUse);
};
