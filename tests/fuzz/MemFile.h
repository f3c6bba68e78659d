#pragma once

#include "tests/fuzz/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

// An in-memory file for the whole run, reopened through /proc by each reader.
struct MemFile {
    int fd = -1;
    std::string path;
    std::size_t cleanUpTo = 0; // bytes below this hold filler 'x' bytes

    MemFile()
    {
        fd = ::memfd_create("nikoriba-fuzz-file", MFD_CLOEXEC);
        if (fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void put(std::string_view bytes, std::size_t at) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n
                = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
            FUZZ_CHECK(n > 0);
            done += static_cast<std::size_t>(n);
        }
    }

    // The file becomes filler + input. The filler's 'x' bytes stay in place
    // from one input to the next (a fresh megabyte of pages each time is
    // slow); only what the last input changed is put back.
    void set(std::string_view filler, std::string_view input)
    {
        const std::size_t xs = filler.empty() ? 0 : filler.size() - 1;
        if (cleanUpTo < xs)
            put(filler.substr(cleanUpTo, xs - cleanUpTo), cleanUpTo);
        put(filler.substr(xs), xs);
        put(input, filler.size());
        FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(filler.size() + input.size())) == 0);
        cleanUpTo = xs;
    }
};
