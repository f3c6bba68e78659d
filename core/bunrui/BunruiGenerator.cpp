#include "core/bunrui/BunruiGenerator.h"

#include "core/bunrui/UnfiledYomi.h"
#include "core/io/AtomicFile.h"
#include "core/io/FileError.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/MozcFileReader.h"
#include "core/kaofile/TextFileReader.h"
#include "core/text/Cp932.h"

#include <filesystem>

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

} // namespace

std::size_t MakeBunruiFile(const std::string& kaoFile, const std::string& bunruiFile,
                           const std::string& fepKind)
{
    if (kaoFile.empty())
        return 0;
    // Replacing the face file with a category file would lose the user's
    // dictionary export.
    std::error_code error; // either one missing: not the same file
    if (std::filesystem::equivalent(kaoFile, bunruiFile, error))
        throw NikoribaError("分類ファイルと顔文字ファイルが同じです");

    AtomicFile out(bunruiFile);
    const auto check = [&](int err) {
        if (err != 0)
            throw FileError::fromErrno(err, bunruiFile);
    };
    check(out.open());

    const std::string sonota = SonotaBunrui;
    const std::string list = BunruiListSection;
    std::string pending = "[" + list + "]\r\n" + sonota + "=\r\n\r\n[" + sonota + "]\r\n";
    std::string lastYomi;
    bool lastFileable = true;
    std::size_t leftOut = 0;
    // A run of lines with the same reading files it once. fileable is false
    // for a reading with no code page 932 form, given as it stands.
    const auto fileReading = [&](const std::string& key, bool fileable) {
        if (key == lastYomi && fileable == lastFileable)
            return;
        if (fileable && UnfiledYomi::FitsAsKey(key))
            pending.append(key).append("=\r\n");
        else
            ++leftOut;
        lastYomi = key;
        lastFileable = fileable;
    };
    const auto flushSome = [&] {
        if (pending.size() >= kFlushSize) {
            check(out.write(pending));
            pending.clear();
        }
    };

    std::string yomi;
    std::string kao;
    const FaceFormat format = FaceFormatOf(fepKind);
    if (format == FaceFormat::Mozc) {
        MozcFileReader reader(kaoFile);
        std::string lastText;
        std::string filed;
        while (!reader.eof()) {
            bool kaoWritten = false;
            // The same text again files alike: not converted again.
            if (ParseKaoLineView(format, reader.readLine(), yomi, kao, &kaoWritten) == OtherLine && kaoWritten
                && yomi != lastText) {
                lastText = yomi;
                if (Utf8ToCp932Mapped(yomi, filed))
                    fileReading(filed, true);
                else
                    fileReading(yomi, false);
            }
            flushSome();
        }
    } else {
        TextFileReader reader(kaoFile);
        while (!reader.eof()) {
            if (ParseKaoLineView(format, reader.readLine(), yomi, kao) == OtherLine
                && (format == FaceFormat::Ime || format == FaceFormat::Wxg))
                fileReading(yomi, true);
            flushSome();
        }
    }
    check(out.write(pending));
    check(out.commit());
    return leftOut;
}
