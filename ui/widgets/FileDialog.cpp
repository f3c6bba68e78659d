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
    for (const QString& folder :
         {InitialDir, FileName.isEmpty() ? QString() : QFileInfo(FileName).absolutePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return QDir::homePath();
}

bool TFileDialog::Execute(QWidget* parent)
{
    if (const Handler& person = Hook::get()) {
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
    const QString folder = startFolder();
    dialog.setDirectory(folder);
    if (!FileName.isEmpty() && QFileInfo(FileName).absolutePath() == folder)
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    FilterIndex = static_cast<int>(Filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}
