/*
 * Defines the two instance-name strings shared through the header.
 */
#include "ui/MainFormCommand.h"

namespace veridon::ui {

const QString kInstanceName = QStringLiteral("Teliq Veridon");
const QString kTrayInstanceName = QStringLiteral("ORVELtray");

} // namespace veridon::ui
