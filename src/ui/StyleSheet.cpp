/*
 * Gives the whole application Qt's Fusion style, if it can be created, and the style sheet from
 * the resource file, if it opens.
 */
#include "ui/StyleSheet.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

namespace veridon::ui {

void applyProgramLook(QApplication& application)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(fusion);
    QFile sheet(QStringLiteral(":/veridon.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace veridon::ui
