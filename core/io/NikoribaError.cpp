/*
 * Hands the message to std::runtime_error, which keeps its own copy.
 */
#include "core/io/NikoribaError.h"

NikoribaError::NikoribaError(const std::string& message)
    : std::runtime_error(message)
{
}
