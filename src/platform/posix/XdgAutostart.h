#pragma once

#include "platform/Autostart.h"

namespace veridon {

// Autostart over a folder of XDG autostart entries (desktop entry files).
class XdgAutostart : public Autostart
{
public:
    explicit XdgAutostart(QString folder);

    std::optional<QString> program(const QString& name) const override;
    void setProgram(const QString& name, const QString& programPath) override;
    bool remove(const QString& name) override;

    // The entry file of a name.
    QString entryPath(const QString& name) const;
    // The Exec value that starts exactly that program, quoted and escaped as
    // desktop entries require; and its reading back to the program.
    static QString execLine(const QString& programPath);
    static QString programOfExec(const QString& exec);

private:
    QString m_folder;
};

} // namespace veridon
