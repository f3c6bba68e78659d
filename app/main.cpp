#include "core/Settings.h"
#include "ui/MainFormUnit.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    LoadSettings();
    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();
    return app.exec();
}
