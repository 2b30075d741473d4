/*
 * Reads and rewrites the quarantine index, an archive whose Info.db member holds ini-style
 * sections. The constructor takes the store's lock before touching the index, then opens it and
 * loads that text, or creates the archive when absent; save() writes the text back over the member
 * or adds it.
 */
#include "store/QuarantineIndex.h"

#include "store/EZLBArchive.h"
#include "store/QuarantineStore.h"

#include <QBuffer>
#include <QFileInfo>

namespace veridon {
namespace {

const QString kIndexMember = QStringLiteral("Info.db");

} // namespace

TExtIniFile readIndexText(TZLBArc2& index)
{
    TExtIniFile ini;
    // Without the member the text stays empty.
    const int member = index.IndexOf(kIndexMember);
    if (member >= 0)
        ini.loadFromBytes(index.ExtractToMemory(index.Entries(member).fullName()));
    return ini;
}

QuarantineIndex::QuarantineIndex(const QuarantineStore& store)
{
    try {
        m_lock.emplace(store.lockPath());
    } catch (const std::runtime_error& e) {
        throw EQuarantine(QString::fromStdString(e.what()));
    }
    const QString path = store.indexPath();
    // A dangling symbolic link still counts as present, so it is opened, never created over.
    m_exists = QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    try {
        if (m_exists) {
            m_archive.OpenArchive(path);
            m_member = m_archive.IndexOf(kIndexMember);
            m_text = readIndexText(m_archive);
        } else {
            m_archive.CreateArchive(path);
        }
    } catch (const EZLBArchive& e) {
        throw EQuarantine(QuarantineStore::kBrokenIndex, e.message());
    }
}

void QuarantineIndex::save()
{
    QByteArray bytes = m_text.toBytes();
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    try {
        // UpdateFromStream keeps the name the member is stored under.
        if (m_member >= 0)
            m_archive.UpdateFromStream(m_archive.Entries(m_member).fullName(), source, false);
        else
            m_archive.AddFromStream(kIndexMember, source, false);
        // Refreshed so a later save() updates the member just added rather than adding another.
        m_member = m_archive.IndexOf(kIndexMember);
        m_exists = true;
    } catch (const EZLBArchive& e) {
        throw EQuarantine(e.message());
    }
}

} // namespace veridon
