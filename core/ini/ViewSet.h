#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A set of byte strings that only grows, kept in insertion order. Tells a
// new key from one seen before at a fraction of the cost of
// std::unordered_set when a section holds a hundred thousand keys: no
// allocation per key, and a table of 8 bytes a slot (hash and position).
// The strings must outlive the set.
class ViewSet
{
public:
    // FNV-1a, a byte at a time, so that a scan can hash a key as it passes.
    static constexpr std::uint32_t HashStart = 2166136261u;
    static std::uint32_t hashStep(std::uint32_t hash, char byte)
    {
        return (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
    }
    static std::uint32_t hash(std::string_view key)
    {
        std::uint32_t h = HashStart;
        for (const char byte : key)
            h = hashStep(h, byte);
        return h;
    }

    explicit ViewSet(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        m_slots.assign(size, 0);
        m_keys.reserve(expected);
    }

    // False when the key was there already.
    bool insert(std::string_view key) { return insert(key, hash(key)); }
    bool insert(std::string_view key, std::uint32_t keyHash)
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = keyHash & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = m_slots[at];
            if (slot == 0) {
                m_keys.push_back(key);
                m_slots[at] = (std::uint64_t{keyHash} << 32) | m_keys.size();
                if (m_keys.size() * 2 > m_slots.size())
                    grow();
                return true;
            }
            if (slot >> 32 == keyHash && m_keys[(slot & 0xFFFFFFFFu) - 1] == key)
                return false;
        }
    }

    // The keys, each once, in the order they were first inserted.
    std::vector<std::string_view> takeKeys() { return std::move(m_keys); }

private:
    void grow()
    {
        std::vector<std::uint64_t> old(m_slots.size() * 2, 0);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0)
                continue;
            std::size_t at = (slot >> 32) & mask;
            while (m_slots[at] != 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::vector<std::string_view> m_keys;
};
