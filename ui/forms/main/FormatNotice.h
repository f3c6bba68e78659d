#pragma once

#include "core/io/FileIdentity.h"

#include <string>
#include <utility>
#include <vector>

class QWidget;

// Says once per face file, as it is on disk, that an empty face list may come
// from a file in another format than the one chosen, and which format reads
// it: the same words as the hint in the file dialogs.
class FormatNotice
{
public:
    // The face list of a reading came out empty for this file and format.
    void faceListEmpty(QWidget* parent, const std::string& kaoFile, const std::string& fepKind);

private:
    // The files looked at, each as it was then, with the format chosen.
    std::vector<std::pair<FileIdentity, std::string>> m_looked;
};
