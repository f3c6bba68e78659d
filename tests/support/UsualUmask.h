#pragma once

#include <sys/stat.h>

// The usual umask while it lives, so the folders' modes are known.
class UsualUmask
{
public:
    UsualUmask()
        : m_old(::umask(022))
    {
    }
    ~UsualUmask() { ::umask(m_old); }

    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_old;
};
