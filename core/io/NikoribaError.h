#pragma once

#include <stdexcept>
#include <string>

// Every failure the program reports. what() is the message text in UTF-8,
// exactly as the error box shows it (before the box adds its full stop).
class NikoribaError : public std::runtime_error
{
public:
    explicit NikoribaError(const std::string& message);
};
