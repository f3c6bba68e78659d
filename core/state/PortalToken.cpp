#include "core/state/PortalToken.h"

#include "core/io/AtomicFile.h"
#include "core/io/FileError.h"
#include "core/io/ReplaceFile.h"
#include "core/io/XdgFolders.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace {

constexpr std::string_view kHeader = "# nikoriba portal token 1\n";

} // namespace

std::string PortalToken::DefaultPath()
{
    return XdgBaseFolder("XDG_STATE_HOME", ".local/state") + "/nikoriba/portal-token";
}

PortalToken::PortalToken(std::string path)
    : m_path(std::move(path))
{
}

bool PortalToken::IsValid(const std::string& token)
{
    if (token.empty() || token.size() > MaxBytes)
        return false;
    for (const char c : token) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

std::string PortalToken::Load() const
{
    std::FILE* file = std::fopen(m_path.c_str(), "rbe");
    if (!file)
        return {};
    // One byte more than the largest file we write tells a longer one.
    std::string bytes(kHeader.size() + MaxBytes + 2, '\0');
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || n == bytes.size())
        return {};
    bytes.resize(n);
    if (!bytes.starts_with(kHeader) || !bytes.ends_with('\n'))
        return {};
    std::string token = bytes.substr(kHeader.size(), bytes.size() - kHeader.size() - 1);
    return IsValid(token) ? token : std::string();
}

bool PortalToken::Save(const std::string& token)
{
    if (!IsValid(token))
        return false;
    const std::string target = AtomicFile(m_path).targetPath();
    if (const int err = MakeFolders(std::filesystem::path(target).parent_path(), 0700))
        throw FileError::fromErrno(err, target);
    std::string text(kHeader);
    text += token;
    text += '\n';
    ReplaceFileWith(target, text);
    return true;
}
