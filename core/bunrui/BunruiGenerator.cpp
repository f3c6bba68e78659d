#include "core/bunrui/BunruiGenerator.h"

#include "core/bunrui/UnfiledYomi.h"
#include "core/io/AtomicFile.h"
#include "core/io/FileError.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/TextFileReader.h"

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
    std::size_t leftOut = 0;
    const auto flushSome = [&] {
        if (pending.size() >= kFlushSize) {
            check(out.write(pending));
            pending.clear();
        }
    };

    const FaceFormat format = FaceFormatOf(fepKind);
    if (format == FaceFormat::Mozc) {
        // A Mozc export is not sorted by reading: each reading is filed
        // once, where it first comes, and each one left out counted once.
        const UnfiledYomi filed(kaoFile, format, {});
        for (const std::string_view key : filed.readings()) {
            pending.append(key).append("=\r\n");
            flushSome();
        }
        leftOut = filed.unfit().size() + filed.unconvertible();
    } else {
        // A run of lines with the same reading files it once. Another
        // format files nothing, but the file is still read.
        std::string lastYomi;
        std::string yomi;
        std::string kao;
        TextFileReader reader(kaoFile);
        while (!reader.eof()) {
            if (ParseKaoLineView(format, reader.readLine(), yomi, kao) == OtherLine
                && (format == FaceFormat::Ime || format == FaceFormat::Wxg) && yomi != lastYomi) {
                if (UnfiledYomi::FitsAsKey(yomi))
                    pending.append(yomi).append("=\r\n");
                else
                    ++leftOut;
                lastYomi = yomi;
            }
            flushSome();
        }
    }
    check(out.write(pending));
    check(out.commit());
    return leftOut;
}
