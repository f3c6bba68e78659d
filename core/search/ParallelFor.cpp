#include "core/search/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kMostThreads = 4;

// Ends the work of every thread when one of them fails.
class StopOnUnwind
{
public:
    StopOnUnwind(std::atomic<std::size_t>& next, std::size_t count)
        : m_next(next)
        , m_count(count)
    {
    }
    ~StopOnUnwind()
    {
        if (std::uncaught_exceptions() > m_unwinding)
            m_next = m_count;
    }
    StopOnUnwind(const StopOnUnwind&) = delete;
    StopOnUnwind& operator=(const StopOnUnwind&) = delete;

private:
    std::atomic<std::size_t>& m_next;
    std::size_t m_count;
    int m_unwinding = std::uncaught_exceptions();
};

} // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& task)
{
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        const StopOnUnwind stop(next, count);
        for (std::size_t at = next++; at < count; at = next++)
            task(at);
    };
    const unsigned threads = std::min(std::max(1u, std::thread::hardware_concurrency()), kMostThreads);
    std::vector<std::future<void>> helpers;
    for (unsigned i = 1; i < threads && i < count; ++i) {
        try {
            helpers.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            break; // no thread to be had: fewer do the same work
        }
    }
    // A future from std::async waits for its thread when destroyed, so
    // nothing outlives this call even when work() throws here.
    work();
    for (std::future<void>& helper : helpers)
        helper.get();
}
