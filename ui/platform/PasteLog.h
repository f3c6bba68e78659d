#pragma once

#include <QLoggingCategory>

// Why a paste was or was not made, on standard error: quiet unless turned
// on with QT_LOGGING_RULES="nikoriba.paste=true".
Q_DECLARE_LOGGING_CATEGORY(pasteLog)
