#pragma once

#include "engine/session/ResultsModel.h"
#include "remedy/FileRemover.h"
#include "remedy/RemovalHost.h"
#include "remedy/RemovalServices.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace veridon {

class Environment;

// Removal of the ticked rows of a results list: files and processes (quarantined
// first when a quarantine folder is given), folders after everything else and
// depth first, registry keys and values, hijacked registry data written back,
// cookie entries. Each row's caption says what happened: "Removed",
// "Quarantined" and "Delete to reboot" only where they are true; a row whose
// object stays says so with the reason ("Not removed: <reason>"). Every ticked
// row whose object is gone gets the removed-row image index (a row that failed
// keeps its own); at the end (1, 0) is posted.
//
// Files and folders go through a FileRemover: never through a symbolic link,
// and with the quarantine on, never before their copies are safely written.
class ThreatRemover
{
public:
    struct Parameters
    {
        QString quarantineFolder; // blank: nothing is quarantined
        int removedImageIndex = 0;
        QString statusText; // shown while removal runs
        // Localised captions by key ("Removed", "Quarantined", "DeleteToReboot",
        // "NotRemoved").
        std::function<QString(const QString& key, const QString& defaultText)> text;
    };

    ThreatRemover(Environment& environment, RemovalServices services, RemovalHost& host,
                  Parameters parameters);
    ThreatRemover(const ThreatRemover&) = delete;
    ThreatRemover& operator=(const ThreatRemover&) = delete;

    // Removes the ticked rows of `rows` (the host's list as it stood when removal
    // began). `stop` is polled before each row and each folder.
    void run(const std::vector<ResultRow>& rows, const std::function<bool()>& stop = {});

    // The registry steps, usable one by one. Each returns whether the object is
    // gone (or its data restored); failures never throw.
    bool deleteRegistryObject(const QString& objectText);
    bool restoreRegistryData(const QString& objectText, const QString& extraText);

    // The rows of the last run whose object could not be removed (still on the
    // disk, also when scheduled for deletion at restart; still in the registry;
    // a cookie entry that could not be deleted), in list order.
    const std::vector<std::size_t>& remainingRows() const { return m_remaining; }

private:
    QString localised(const char* key, const char* defaultText) const;
    QString caption(const char* key, const char* defaultText, const QString& name) const;
    QString outcomeCaption(const RemovalOutcome& outcome, const QString& name) const;
    void pause(int milliseconds) const;

    Environment& m_environment;
    RemovalServices m_services;
    RemovalHost& m_host;
    Parameters m_parameters;
    FileRemover m_files;
    std::vector<std::size_t> m_remaining;
};

} // namespace veridon
