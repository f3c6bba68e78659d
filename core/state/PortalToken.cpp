/*
 * Keeps one token in a StateFile as header, token and LF. Save and Load both apply IsValid, so a
 * token that Save accepts passes the same test when read back.
 */
#include "core/state/PortalToken.h"

#include "core/state/StateFolder.h"

#include <string_view>

namespace {

constexpr std::string_view kHeader = "# nikoriba portal token 1\n";

} // namespace

std::string PortalToken::DefaultPath()
{
    return StateFolder() + "/portal-token";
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
        // Bytes above 0x7F fail whether char is signed or not: as negatives they fall below ' ',
        // otherwise they exceed '~'.
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

// No larger than the largest file written: the header, the longest token
// and LF.
StateFile PortalToken::file() const
{
    return StateFile(m_path, kHeader.size() + MaxBytes + 1);
}

std::string PortalToken::Load() const
{
    const FileContent content = file().Read();
    const std::string& bytes = content.bytes;
    if (content.error != 0 || !bytes.starts_with(kHeader) || !bytes.ends_with('\n'))
        return {};
    // For a file of the header alone the count wraps to npos; substr then gives an empty token,
    // which IsValid refuses.
    std::string token = bytes.substr(kHeader.size(), bytes.size() - kHeader.size() - 1);
    return IsValid(token) ? token : std::string();
}

bool PortalToken::Save(const std::string& token)
{
    if (!IsValid(token))
        return false;
    std::string text(kHeader);
    text += token;
    text += '\n';
    file().Replace(text);
    return true;
}
