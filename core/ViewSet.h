#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

// A set of byte strings that only grows, in one flat table. Tells a new key
// from one seen before at a fraction of the cost of std::unordered_set when a
// section holds a hundred thousand keys: no allocation per key, and one
// cache line per probe. The strings must outlive the set.
class ViewSet
{
public:
    explicit ViewSet(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        m_slots.resize(size);
        m_used.resize(size);
    }

    // False when the key was there already.
    bool insert(std::string_view key)
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(key)&mask;; at = (at + 1) & mask) {
            if (!m_used[at]) {
                m_used[at] = true;
                m_slots[at] = key;
                if (++m_count * 2 > m_slots.size())
                    grow();
                return true;
            }
            if (m_slots[at] == key)
                return false;
        }
    }

private:
    void grow()
    {
        std::vector<std::string_view> old;
        old.reserve(m_count);
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_used[i])
                old.push_back(m_slots[i]);
        }
        m_slots.assign(m_slots.size() * 2, {});
        m_used.assign(m_slots.size(), false);
        m_count = 0;
        for (const std::string_view key : old)
            insert(key);
    }

    std::vector<std::string_view> m_slots;
    std::vector<bool> m_used;
    std::size_t m_count = 0;
};
