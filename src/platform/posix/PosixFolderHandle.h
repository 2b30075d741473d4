#pragma once

#include "platform/FolderHandle.h"
#include "platform/posix/PosixFileParts.h"

#include <memory>

namespace veridon {

class RunningImageCache;

// FolderHandle over an open folder descriptor: every call is an *at call on it
// that never follows a symbolic link.
class PosixFolderHandle final : public FolderHandle
{
public:
    PosixFolderHandle(int fd, QString windowsPath, std::shared_ptr<RunningImageCache> images);

    const QString& path() const override { return m_path; }
    bool list(const std::function<bool(const FileEntry&)>& visit) const override;
    std::optional<FileEntry> stat(const QString& name) const override;
    std::unique_ptr<FolderHandle> openFolder(const QString& name) const override;
    std::unique_ptr<FileReader> openRead(const QString& name) const override;
    FileError deleteFile(const QString& name, const FileVersion& expected) override;
    FileError removeFolder(const QString& name) override;
    FileError setAttributes(const QString& name, quint32 attributes) override;
    FileError writeNewFile(const QString& name, const QByteArray& bytes, bool replace) override;

private:
    // The stored name of an entry: the name itself when it exists, else the
    // first entry equal to it without regard to case; nothing when there is
    // none or the name is no single component.
    std::optional<QByteArray> entryName(const QString& name) const;
    // The host path of an entry, as the kernel names this folder now.
    QByteArray realPathOf(const QByteArray& entry) const;

    UniqueFd m_fd;
    QString m_path;
    std::shared_ptr<RunningImageCache> m_images;
};

} // namespace veridon
