#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace veridon {

// The programs that start with the user's session: the values of the Run key
// (HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run), each a
// name and the program it starts.
//
// Linux: one XDG autostart entry per name in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart by default), the desktop's own list of programs to start
// at log-in; the file is named after the value ("Teliq Veridon" gives
// "teliq-veridon.desktop") and its Exec line starts the program. Never a Run
// value in the scanned prefix: Wine would try to start there a Windows program
// that does not exist.
class Autostart
{
public:
    virtual ~Autostart() = default;

    // The program started under `name` (RegQueryValueEx); nothing when there
    // is no entry, an empty text when there is one that names no program.
    virtual std::optional<QString> program(const QString& name) const = 0;
    // Creates or replaces the entry (RegSetValueEx). Throws std::runtime_error
    // when it cannot be written.
    virtual void setProgram(const QString& name, const QString& programPath) = 0;
    // Deletes the entry (RegDeleteValue); false when there was none.
    virtual bool remove(const QString& name) = 0;
};

// The user's autostart entries.
std::unique_ptr<Autostart> createAutostart();

} // namespace veridon
