/*
 * Supplies the default streaming reader, which loads the whole file through readFile and serves it
 * from memory, the English texts for file errors, and the Windows path of a host file.
 */
#include "platform/FileSystem.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace veridon {
namespace {

class BufferReader final : public FileReader
{
public:
    explicit BufferReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 read(char* buffer, qint64 capacity) override
    {
        // Each read is clamped to what is left, so once the end is reached count is 0, which means
        // end of file.
        const qint64 count = std::min<qint64>(capacity, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    quint64 size() const override { return quint64(m_bytes.size()); }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

} // namespace

std::unique_ptr<FileReader> FileSystem::openRead(const QString& path) const
{
    // The whole file is loaded before the reader exists, so a failing readFile yields nullptr, and
    // size() is the loaded length.
    std::optional<QByteArray> bytes = readFile(path);
    if (!bytes)
        return nullptr;
    return std::make_unique<BufferReader>(std::move(*bytes));
}

const char* describe(FileError error)
{
    switch (error) {
    case FileError::None:
        return "The operation completed successfully.";
    case FileError::NotFound:
        return "The system cannot find the file specified.";
    case FileError::AccessDenied:
        return "Access is denied.";
    case FileError::InUse:
        return "The process cannot access the file because it is being used by another process.";
    case FileError::NotEmpty:
        return "The directory is not empty.";
    case FileError::Exists:
        return "Cannot create a file when that file already exists.";
    case FileError::DiskFull:
        return "There is not enough space on the disk.";
    case FileError::Changed:
        return "Another file has taken the name since it was checked.";
    case FileError::Other:
        break;
    }
    return "The operation failed.";
}

QString windowsPathOfHostFile(const FileSystem& files, const QString& hostPath)
{
    const QFileInfo host(hostPath);
    // A path ending in a separator names no file, so it yields empty text.
    if (host.fileName().isEmpty())
        return {};
    const QString folder = files.toWindowsPath(host.absolutePath());
    if (folder.isEmpty())
        return {};
    return folder + (folder.endsWith(u'\\') ? QString() : QStringLiteral("\\")) + host.fileName();
}

} // namespace veridon
