/*
 * Defines the paste log category, with info and debug messages off by default.
 */
#include "ui/platform/PasteLog.h"

Q_LOGGING_CATEGORY(pasteLog, "nikoriba.paste", QtWarningMsg)
