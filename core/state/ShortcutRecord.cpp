/*
 * Keeps one trigger in a StateFile as header, trigger and LF. Load checks the framing and then the
 * trigger itself, and gives an empty string if either fails.
 */
#include "core/state/ShortcutRecord.h"

#include "core/state/StateFolder.h"

#include <string_view>

namespace {

constexpr std::string_view kHeader = "# nikoriba global shortcut 1\n";

} // namespace

std::string ShortcutRecord::DefaultPath()
{
    return StateFolder() + "/global-shortcut";
}

ShortcutRecord::ShortcutRecord(std::string path)
    : m_path(std::move(path))
{
}

bool ShortcutRecord::IsValid(const std::string& trigger)
{
    if (trigger.empty() || trigger.size() > MaxBytes)
        return false;
    for (const char c : trigger) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

StateFile ShortcutRecord::file() const
{
    // The header's 29 bytes, a 256-byte trigger and LF make 286, the largest file Save writes.
    return StateFile(m_path, kHeader.size() + MaxBytes + 1);
}

std::string ShortcutRecord::Load() const
{
    const FileContent content = file().Read();
    const std::string& bytes = content.bytes;
    if (content.error != 0 || !bytes.starts_with(kHeader) || !bytes.ends_with('\n'))
        return {};
    // Only the last LF is cut off; a second line would leave an LF inside the trigger, which
    // IsValid refuses.
    std::string trigger = bytes.substr(kHeader.size(), bytes.size() - kHeader.size() - 1);
    return IsValid(trigger) ? trigger : std::string();
}

bool ShortcutRecord::Save(const std::string& trigger)
{
    // Checked before any write, so a refused trigger leaves the earlier file in place.
    if (!IsValid(trigger))
        return false;
    std::string text(kHeader);
    text += trigger;
    text += '\n';
    file().Replace(text);
    return true;
}
