#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace veridon {

// The "Scan with Teliq Veridon" entry of the file manager's context menu for
// files and folders (the Explorer context-menu extension on Windows). Choosing
// it runs `program` with `arguments` followed by the chosen item's path.
//
// Linux: per-user entries of the file managers users have, each in its own
// format: a Dolphin service menu, a Nautilus script, a Nemo action and, where
// the user's Thunar keeps its actions in uca.xml, one action element in that
// file (every other byte of it kept). Entries are written only into folders of
// the user's own, never through a symbolic link in place of one of their
// folders or files; a Thunar file that is a link is left alone.
class ContextMenuEntry
{
public:
    virtual ~ContextMenuEntry() = default;

    // Creates or updates every entry; entries already as wanted are not
    // rewritten. Throws std::runtime_error naming the first entry that cannot
    // be written, after trying all of them.
    virtual void install(const QString& program, const QStringList& arguments) = 0;
    // Removes every entry of ours; other entries stay. Throws as install().
    virtual void remove() = 0;
};

// The entries of the user this process runs for.
std::unique_ptr<ContextMenuEntry> createContextMenuEntry();

} // namespace veridon
