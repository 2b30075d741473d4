#pragma once

#include "platform/FolderWatcher.h"
#include "platform/posix/UniqueFd.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace veridon {

// FolderWatcher over inotify, with an eventfd to end a wait early.
class InotifyFolderWatcher final : public FolderWatcher
{
public:
    InotifyFolderWatcher(const FileSystem& files, int maxFolders);

    AddResult add(const QString& folder, Interest interest) override;
    void removeTree(const QString& folder) override;
    int watchedCount() const override { return int(m_watches.size()); }
    int maxFolders() const override { return m_maxFolders; }
    std::vector<Event> wait(int timeoutMs) override;
    void wake() override;

private:
    struct Watch
    {
        QString windowsPath; // as the caller named it, without a closing "\"
        QByteArray hostPath;
        Interest interest;
    };

    // The host folder a watch is set on: the drive's own folder for a drive
    // root (the drive letter is a link by design), else the folder's parent
    // resolved and its last name kept, so only that name is never followed.
    QByteArray watchPath(const QString& windowsFolder) const;
    void readEvents(std::vector<Event>& events);
    void forgetTree(const QString& folder);

    const FileSystem& m_files;
    int m_maxFolders;
    UniqueFd m_inotify;
    UniqueFd m_wake;
    QHash<int, Watch> m_watches;
};

} // namespace veridon
