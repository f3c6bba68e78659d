#include "ui/MainFormUnit.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("ニコリバ"));
    resize(415, 231);
}
