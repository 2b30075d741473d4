#pragma once

#include "platform/ContextMenuEntry.h"

namespace veridon {

// The context-menu entry in the file managers of a Linux desktop, below the
// user's XDG data and config folders:
//   <data>/kio/servicemenus/teliq-veridon-scan.desktop   Dolphin service menu
//   <data>/nautilus/scripts/Scan with Teliq Veridon      Nautilus script
//   <data>/nemo/actions/teliq-veridon-scan.nemo_action   Nemo action
//   <config>/Thunar/uca.xml                              one <action> in Thunar's
//                                                        own file, when it has one
class FileManagerEntries : public ContextMenuEntry
{
public:
    FileManagerEntries(QString dataHome, QString configHome);

    void install(const QString& program, const QStringList& arguments) override;
    void remove() override;

    // The Thunar action's id, by which it is found again in uca.xml.
    static const QString kThunarId;
    // uca.xml text with our action added or replaced (nothing else changed),
    // or taken out when `action` is empty. Throws std::runtime_error when the
    // text has no </actions> to add it before.
    static QByteArray withThunarAction(const QByteArray& uca, const QByteArray& action);

private:
    QString m_dataHome;
    QString m_configHome;
};

} // namespace veridon
