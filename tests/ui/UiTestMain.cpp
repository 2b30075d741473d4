// The window tests' main: one QApplication for the whole run, drawn on the
// offscreen platform and styled as the program is.
#include "ui/StyleSheet.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own settings (the file dialog's folders and history) go to a folder
    // of this run: the user's stay untouched, and test programs running side
    // by side do not steer each other's dialogs.
    const QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    veridon::ui::applyProgramLook(application);
    return RUN_ALL_TESTS();
}
