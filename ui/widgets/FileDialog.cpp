/*
 * Runs a file chooser from the fields set beforehand and writes the choice back to FileName and
 * FilterIndex; a cancel leaves both as they were. A handler set by a test answers in its place.
 */
#include "ui/widgets/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

TFileDialog::TFileDialog(Mode mode)
    : m_mode(mode)
{
}

QString TFileDialog::startFolder() const
{
    // The current file's folder goes before InitialDir; one that is empty or no longer exists is
    // passed over.
    for (const QString& folder :
         {FileName.isEmpty() ? QString() : QFileInfo(FileName).absolutePath(), InitialDir}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return QDir::homePath();
}

QString TFileDialog::startFile() const
{
    // A name from another folder is not offered: if its own folder has gone, the chooser opens
    // elsewhere with no name.
    if (FileName.isEmpty() || QDir::cleanPath(QFileInfo(FileName).absolutePath()) != startFolder())
        return {};
    return FileName;
}

bool TFileDialog::Execute(QWidget* parent)
{
    if (const Handler& person = Hook::get()) {
        // The handler works on a copy, so a refusal changes nothing here.
        TFileDialog answer = *this;
        if (!person(answer))
            return false;
        FileName = answer.FileName;
        FilterIndex = answer.FilterIndex;
        return true;
    }

    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(Filters);
    // FilterIndex counts from 1: 2 selects Filters.at(1), and 0 selects none.
    if (FilterIndex >= 1 && FilterIndex <= Filters.size())
        dialog.selectNameFilter(Filters.at(FilterIndex - 1));
    if (m_mode == Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(DefaultExt);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile); // a typed name need not exist
    }
    // Without this the chooser opens in the working folder, often "/".
    dialog.setDirectory(startFolder());
    if (const QString file = startFile(); !file.isEmpty())
        dialog.selectFile(file);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    // indexOf() gives -1 for an unknown filter, which becomes 0.
    FilterIndex = static_cast<int>(Filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}
