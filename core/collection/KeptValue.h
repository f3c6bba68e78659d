#pragma once

#include <memory>
#include <mutex>
#include <utility>

// One value made from a file and kept while it still stands for it. Safe to
// use from several threads; a value handed out lives as long as its holder
// keeps it, whatever replaces it here.
template<typename T>
class KeptValue
{
public:
    // The kept value while stillHolds(value) says it stands, else a new one
    // from make(). The old one is let go first: its memory may serve the
    // new one, and a large file is not held twice.
    template<typename StillHolds, typename Make>
    std::shared_ptr<const T> Get(StillHolds&& stillHolds, Make&& make)
    {
        {
            const std::lock_guard held(m_lock);
            if (m_value && stillHolds(*m_value))
                return m_value;
            m_value.reset();
        }
        // Made unlocked: a long read does not hold up those that find theirs.
        std::shared_ptr<const T> made = std::forward<Make>(make)();
        const std::lock_guard held(m_lock);
        m_value = made;
        return made;
    }

    // Lets go of the value; the next Get makes it again.
    void Release()
    {
        const std::lock_guard held(m_lock);
        m_value.reset();
    }

    // The value kept now, if any.
    std::shared_ptr<const T> Peek() const
    {
        const std::lock_guard held(m_lock);
        return m_value;
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const T> m_value;
};
