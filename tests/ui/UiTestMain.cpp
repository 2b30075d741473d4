// The window tests' main: one QApplication for the whole run, drawn on the
// offscreen platform and styled as the program is.
#include "ui/StyleSheet.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    veridon::ui::applyProgramLook(application);
    return RUN_ALL_TESTS();
}
