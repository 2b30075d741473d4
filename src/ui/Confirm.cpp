/*
 * Shows a modal message box over the given parent and returns once the user closes it.
 */
#include "ui/Confirm.h"

#include <QMessageBox>

namespace veridon::ui {

bool confirm(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    // Only the OK button counts as agreement: Escape or closing the box gives Cancel, so it
    // returns false.
    return box.exec() == QMessageBox::Ok;
}

void inform(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("InformBox"));
    box.exec();
}

} // namespace veridon::ui
