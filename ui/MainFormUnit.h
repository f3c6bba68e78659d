/*
 * Declares the main window class and the global pointer to it.
 */
#pragma once

#include <QMainWindow>

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
};

extern TMainForm* MainForm;
