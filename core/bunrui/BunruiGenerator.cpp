#include "core/bunrui/BunruiGenerator.h"

#include "core/bunrui/UnfiledYomi.h"
#include "core/io/AtomicFile.h"
#include "core/io/FileError.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/TextFileReader.h"
#include "core/text/Cp932.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

} // namespace

LeftOutYomi MakeBunruiFile(const std::string& kaoFile, const std::string& bunruiFile,
                           const std::string& fepKind)
{
    LeftOutYomi leftOut;
    if (kaoFile.empty())
        return leftOut;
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
    const auto name = [&](std::string text) {
        if (leftOut.named.size() < LeftOutYomi::kNamed
            && std::find(leftOut.named.begin(), leftOut.named.end(), text) == leftOut.named.end())
            leftOut.named.push_back(std::move(text));
    };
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
        leftOut.count = filed.unfit().size() + filed.unconvertible().size();
        for (const std::string_view text : filed.unconvertible())
            name(std::string(text));
        for (const std::string_view key : filed.unfit())
            name(Cp932ToUtf8(key));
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
                if (UnfiledYomi::FitsAsKey(yomi)) {
                    pending.append(yomi).append("=\r\n");
                } else {
                    ++leftOut.count;
                    name(Cp932ToUtf8(yomi));
                }
                lastYomi = yomi;
            }
            flushSome();
        }
    }
    check(out.write(pending));
    check(out.commit());
    return leftOut;
}
