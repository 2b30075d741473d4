/*
 * Builds the bytes of a Windows shell link (.lnk) from a ShellLinkPlan. It writes the fixed header
 * with flags taken from the plan, then an optional item list, optional LinkInfo, the name and
 * argument strings, and extra data blocks ending with a zero word. All numbers are little-endian,
 * and set32 patches offsets and sizes into a block after its later parts are appended.
 */
#include "support/ShellLinkWriter.h"

#include <QtEndian>

namespace veridon::test {
namespace {

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void set32(QByteArray& out, qsizetype at, quint32 value)
{
    qToLittleEndian(value, out.data() + at);
}

QByteArray ansiz(const QString& text)
{
    return text.toLatin1() + '\0';
}

QByteArray unicodez(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text)
        put16(bytes, c.unicode());
    put16(bytes, 0);
    return bytes;
}

QByteArray linkInfo(const ShellLinkPlan& plan)
{
    // The Unicode variant adds two offset words at 28 and 32, making the header 0x24 bytes instead
    // of 0x1C.
    const quint32 headerSize = plan.unicode ? 0x24 : 0x1C;
    QByteArray info(headerSize, '\0');
    const bool local = !plan.localBasePath.isEmpty();
    set32(info, 4, headerSize);
    // Each offset below is the block size just before its field is appended, so it points at that
    // field. Offset 20 stays zero, and a plan without a local path yields only the header.
    set32(info, 8, local ? 1 : 0);
    if (local) {
        // VolumeID: a fixed drive, serial number, label offset, empty label.
        set32(info, 12, quint32(info.size()));
        QByteArray volume;
        // The size 0x11 covers the four words plus the one-byte empty label, and the label offset
        // 0x10 points at that byte.
        put32(volume, 0x11);
        put32(volume, 3);
        put32(volume, 0x1234ABCD);
        put32(volume, 0x10);
        volume.append('\0');
        info.append(volume);
        set32(info, 16, quint32(info.size()));
        info.append(ansiz(plan.localBasePath));
        set32(info, 24, quint32(info.size()));
        info.append(ansiz(plan.commonPathSuffix));
        if (plan.unicode) {
            set32(info, 28, quint32(info.size()));
            info.append(unicodez(plan.localBasePath));
            set32(info, 32, quint32(info.size()));
            info.append(unicodez(plan.commonPathSuffix));
        }
    }
    // The total size is patched last, once every part is in.
    set32(info, 0, quint32(info.size()));
    return info;
}

} // namespace

QByteArray shellLinkBytes(const ShellLinkPlan& plan)
{
    QByteArray out;
    // The header size, 16 fixed identifier bytes, flags, attributes, three 8-byte times, file
    // size, icon index, show command, hot key and 10 reserved bytes add up to 0x4C.
    put32(out, 0x4C);
    out.append(QByteArray::fromHex("0114020000000000c000000000000046"));
    quint32 flags = plan.withLinkInfo ? 0x2 : 0x0; // HasLinkInfo
    if (plan.withItemList)
        flags |= 0x1;
    if (plan.forceNoLinkInfo)
        flags |= 0x100;
    if (!plan.description.isEmpty())
        flags |= 0x4; // HasName
    if (!plan.arguments.isEmpty())
        flags |= 0x20; // HasArguments
    // This flag is always set, so the name and arguments below are written as UTF-16.
    flags |= 0x80;     // IsUnicode
    if (!plan.environmentTarget.isEmpty())
        flags |= 0x200; // HasExpString
    put32(out, flags);
    put32(out, 0x20);              // FILE_ATTRIBUTE_ARCHIVE
    out.append(QByteArray(24, 0)); // creation, access and write times
    put32(out, 4096);              // file size
    put32(out, 0);                 // icon index
    put32(out, 1);                 // SW_SHOWNORMAL
    put16(out, 0);                 // hot key
    out.append(QByteArray(10, 0));
    if (plan.withItemList) {
        // My Computer, then the terminating zero item.
        QByteArray items;
        // The item is 20 bytes: its size word, two type bytes and a 16-byte identifier. The list
        // size counts the item and the 2-byte terminator (22) but not its own size word.
        put16(items, 20);
        items.append('\x1F');
        items.append('\x50');
        items.append(QByteArray::fromHex("e04fd020ea3a6910a2d808002b30309d"));
        put16(items, 0);
        put16(out, quint16(items.size()));
        out.append(items);
    }
    if (plan.withLinkInfo)
        out.append(linkInfo(plan));
    for (const QString& text : {plan.description, plan.arguments}) {
        if (text.isEmpty())
            continue;
        // The count is in UTF-16 units, and no terminator follows.
        put16(out, quint16(text.size()));
        for (QChar c : text)
            put16(out, c.unicode());
    }
    if (!plan.environmentTarget.isEmpty()) {
        // A console block first, so that the search goes past another block.
        QByteArray console(0xCC, '\0');
        set32(console, 0, 0xCC);
        set32(console, 4, 0xA0000002);
        out.append(console);
        QByteArray block(0x314, '\0');
        set32(block, 0, 0x314);
        set32(block, 4, 0xA0000001);
        // The ANSI field spans 260 bytes from offset 8 and the Unicode field 520 bytes from offset
        // 268, so 8 + 260 + 520 = 0x314. Capping at 259 characters keeps a zero terminator in each
        // field.
        const QByteArray ansi = plan.environmentTarget.toLatin1().left(259);
        block.replace(8, ansi.size(), ansi);
        if (!plan.environmentAnsiOnly)
            for (qsizetype i = 0; i < plan.environmentTarget.size() && i < 259; ++i)
                qToLittleEndian(quint16(plan.environmentTarget[i].unicode()),
                                block.data() + 8 + 260 + 2 * i);
        out.append(block);
    }
    put32(out, 0); // end of the extra data
    return out;
}

} // namespace veridon::test
