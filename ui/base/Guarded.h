#pragma once

#include "ui/base/Application.h"

#include <QObject>
#include <concepts>
#include <type_traits>
#include <utility>

// A handler that runs through the error handler, so a failure is shown and
// goes no further; what it returns, or a default value after a failure.
template<typename Handler>
auto guarded(Handler handler)
{
    // Constrained, so that Qt can tell how many of a signal's arguments the
    // handler takes.
    return [handler
            = std::move(handler)](auto&&... args) requires std::invocable<const Handler&, decltype(args)...>
    {
        using Result = std::invoke_result_t<const Handler&, decltype(args)...>;
        if constexpr (std::is_void_v<Result>) {
            Application::guard([&] { handler(std::forward<decltype(args)>(args)...); });
        } else {
            Result result{};
            Application::guard([&] { result = handler(std::forward<decltype(args)>(args)...); });
            return result;
        }
    };
}

// Connects a signal to a handler that runs through the error handler.
template<typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context,
                                       Handler handler)
{
    return QObject::connect(sender, signal, context, guarded(std::move(handler)));
}
