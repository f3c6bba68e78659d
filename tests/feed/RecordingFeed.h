#pragma once

#include "core/feed/InputMethodFeed.h"
#include "core/io/NikoribaError.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What a test double of an input method was asked to do, and how it is to
// answer; shared with the test, as the sender owns the feed.
struct FeedLog {
    std::vector<std::vector<FeedFace>> sends;
    int withdrawals = 0;
    // Each send throws this while it is set.
    std::string failure;
    std::string withdrawFailure;
    // This many sends more find the input method's lock held.
    int deferrals = 0;
    bool found = true;
    std::string where = "/somewhere/ours.txt";
    mutable std::mutex mutex;

    std::size_t sendCount() const
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return sends.size();
    }
};

class RecordingFeed : public InputMethodFeed
{
public:
    RecordingFeed(std::string key, std::shared_ptr<FeedLog> log)
        : m_key(std::move(key))
        , m_log(std::move(log))
    {
    }

    std::string Key() const override { return m_key; }
    bool Found() const override { return m_log->found; }
    std::string Where() const override { return m_log->where; }
    FeedReport Send(const std::vector<FeedFace>& faces) override
    {
        const std::lock_guard<std::mutex> hold(m_log->mutex);
        if (!m_log->failure.empty())
            throw NikoribaError(m_log->failure);
        if (m_log->deferrals > 0) {
            --m_log->deferrals;
            return {0, 0, true};
        }
        m_log->sends.push_back(faces);
        return {faces.size(), 0, false};
    }
    void Withdraw() override
    {
        if (!m_log->withdrawFailure.empty())
            throw NikoribaError(m_log->withdrawFailure);
        ++m_log->withdrawals;
    }

private:
    std::string m_key;
    std::shared_ptr<FeedLog> m_log;
};
