#pragma once

#include <QString>
#include <QStringList>

namespace veridon {

// The parts of an ignore entry as the ignore page lists them: split at ";" and
// at line breaks, empty parts dropped. A ";" or line break between a pair of
// matching quote characters (' or ") does not split, and the quotes stay in the
// part; a quote without its partner is an ordinary character.
QStringList splitIgnoreEntry(const QString& entry);

} // namespace veridon
