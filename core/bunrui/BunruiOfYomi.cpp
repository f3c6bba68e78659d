#include "core/bunrui/BunruiOfYomi.h"

#include "core/ini/IniDocument.h"
#include "core/io/ReadFile.h"
#include "core/kaofile/CommonUtil.h"

// Defined here because the unique_ptr can only delete IniDocument where that type is complete.
BunruiOfYomi::~BunruiOfYomi() = default;

BunruiOfYomi::BunruiOfYomi(const std::string& bunruiFile)
    : m_path(bunruiFile)
    , m_identity(FileIdentity::Of(bunruiFile)) // before the read: a change during it counts
{
    if (ReadWholeFile(bunruiFile, m_text) != 0) {
        m_text.clear();
        return;
    }
    // The keys are views the document keeps alive.
    m_document = std::make_unique<IniDocument>(m_text);
    m_names = m_document->ReadSection(BunruiListSection);
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        // try_emplace keeps the index already there: a reading under categories 0 and 2 stays with
        // 0.
        for (const std::string_view yomi : m_document->ReadSection(m_names[i]))
            m_bunruiOf.try_emplace(yomi, i);
    }
}

bool BunruiOfYomi::StillFor(const std::string& bunruiFile) const
{
    return m_path == bunruiFile && m_identity.StillHolds(bunruiFile);
}

std::string_view BunruiOfYomi::BunruiOf(std::string_view yomi) const
{
    const auto found = m_bunruiOf.find(yomi);
    return found == m_bunruiOf.end() ? std::string_view() : m_names[found->second];
}

std::size_t BunruiOfYomi::MemoryBytes() const
{
    // A node of the map: the key, the value, the cached hash and the link.
    constexpr std::size_t kNode = sizeof(std::string_view) + 3 * sizeof(std::size_t);
    return m_text.capacity() + m_names.capacity() * sizeof(std::string_view)
           + m_bunruiOf.bucket_count() * sizeof(void*) + m_bunruiOf.size() * kNode;
}
