#pragma once

#include <utility>

// Where a widget test stands in for the person: a handler that, once set,
// answers in place of the window it is made for; empty outside tests. Owner
// keeps the hooks of different windows apart.
template<typename Owner, typename Handler>
class TestHook
{
public:
    static void set(Handler handler) { slot() = std::move(handler); }
    static const Handler& get() { return slot(); }

private:
    // Made at first use, so no window can ask before it exists.
    static Handler& slot()
    {
        static Handler handler;
        return handler;
    }
};
