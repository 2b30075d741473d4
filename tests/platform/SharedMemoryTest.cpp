/*
 * Tests openSharedMemory, removeSharedMemory and userSharedMemoryName against real POSIX
 * shared-memory objects, and the tests that touch objects use a fresh name from
 * UniqueSharedObject. Two helpers work on the objects directly. plant creates an object with a
 * chosen mode, owner and size plus a marker byte, and statOf reads back its mode, owner and size
 * through shm_open and fstat. The tests check that a new block is zeroed, sized and private to its
 * user, and that two openings see the same bytes. They also check that objects with loose modes, a
 * foreign owner, a wrong size or a non-regular type are refused with one Open failure and left as
 * they were.
 */
#include "platform/SharedMemory.h"

#include "support/UniqueSharedObject.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veridon;
using namespace veridon::test;

namespace {

// Block size that every opening requests; the refusal cases derive their wrong sizes from it, as
// 1000 bytes and as this plus 4096.
constexpr std::size_t kSize = 154804;

// Opens the object read-only by its shm name and returns fstat's view of it. A failed open only
// records a test failure; fstat on -1 then leaves info zeroed, so the caller's checks fail instead
// of crashing.
struct stat statOf(const QString& name)
{
    struct stat info
    {
    };
    const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDONLY, 0);
    EXPECT_GE(fd, 0) << name.toStdString();
    ::fstat(fd, &info);
    ::close(fd);
    return info;
}

// An object as someone else left it: mode, owner and size given, first byte 0x5A.
void plant(const QString& name, mode_t mode, uid_t owner, off_t size)
{
    // O_EXCL makes planting fail if the name already exists, so each case starts from an object
    // made here. The 0600 is replaced by fchmod below, which, unlike a creation mode, is not
    // reduced by the umask.
    const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    // A zero-size object has no byte to mark, so the marker write is skipped.
    if (size > 0) {
        ASSERT_EQ(::pwrite(fd, "\x5A", 1, 0), 1);
    }
    ASSERT_EQ(::fchmod(fd, mode), 0);
    // gid_t(-1) leaves the group unchanged. Giving the object to another uid succeeds only for
    // root, which is why those cases are marked needsRoot.
    ASSERT_EQ(::fchown(fd, owner, gid_t(-1)), 0);
    ::close(fd);
}

} // namespace

TEST(SharedMemory, CreatesAZeroedBlockOnlyItsUserCanOpen)
{
    UniqueSharedObject object;
    // A umask of 0277 strips every bit but owner-read from a creation mode, so the 0600 check
    // below passes only if the block ends with that mode despite the mask.
    const mode_t oldMask = ::umask(0277); // would leave the creator 0400 without a fix
    SharedMemoryOpening opening = openSharedMemory(object.name(), kSize);
    ::umask(oldMask);
    ASSERT_TRUE(opening.memory);
    EXPECT_TRUE(opening.failures.empty());
    ASSERT_EQ(opening.memory->size(), kSize);
    // Every byte of a new block must read 0; std::count yields a signed difference type, hence the
    // qint64 form of kSize.
    EXPECT_EQ(std::count(opening.memory->data(), opening.memory->data() + kSize, 0), qint64(kSize));

    const struct stat info = statOf(object.name());
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
    // st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_size, off_t(kSize));
}

TEST(SharedMemory, SecondOpeningSharesTheSameBytes)
{
    UniqueSharedObject object;
    // The first call creates the object and the second opens the existing one; both must map it.
    SharedMemoryOpening first = openSharedMemory(object.name(), kSize);
    SharedMemoryOpening second = openSharedMemory(object.name(), kSize);
    ASSERT_TRUE(first.memory && second.memory);
    EXPECT_TRUE(second.failures.empty());
    // Writing the last byte through one view and reading it through the other shows that both map
    // the same object over its full kSize.
    first.memory->data()[kSize - 1] = 0x42;
    EXPECT_EQ(second.memory->data()[kSize - 1], 0x42);

    // The views outlive the name.
    EXPECT_TRUE(removeSharedMemory(object.name()));
    // This time byte 0 goes the other way, from the second view to the first.
    second.memory->data()[0] = 7;
    EXPECT_EQ(first.memory->data()[0], 7);
}

TEST(SharedMemory, AnEmptyObjectOfItsOwnIsOneBeingCreated)
{
    UniqueSharedObject object;
    // An empty 0600 object owned by the caller counts as one whose creator has not sized it yet,
    // so it is sized to kSize rather than refused as truncated.
    plant(object.name(), 0600, ::geteuid(), 0);
    SharedMemoryOpening opening = openSharedMemory(object.name(), kSize);
    ASSERT_TRUE(opening.memory);
    EXPECT_TRUE(opening.failures.empty());
    EXPECT_EQ(statOf(object.name()).st_size, off_t(kSize));
}

// Objects that another user could read or drive, or that are not a block of
// the right size, are never mapped, and they are left as they were.
TEST(SharedMemory, RefusesObjectsItCannotTrust)
{
    // Each case gives a way to leave a bad object, the errno that the single Open failure must
    // carry, and whether it needs root.
    struct Case
    {
        const char* what;
        std::function<void(const UniqueSharedObject&)> make;
        int error;
        bool needsRoot; // only root can give an object away
    };
    const uid_t me = ::geteuid();
    // Mode and owner problems expect EACCES, wrong sizes and the FIFO expect EINVAL, and the
    // symbolic link expects ELOOP.
    const Case cases[] = {
        {"group-writable", [&](auto& o) { plant(o.name(), 0660, me, kSize); }, EACCES, false},
        {"readable by others", [&](auto& o) { plant(o.name(), 0604, me, kSize); }, EACCES, false},
        {"owned by another user", [](auto& o) { plant(o.name(), 0600, 4242, kSize); }, EACCES,
         true},
        {"another user's, open to all", [](auto& o) { plant(o.name(), 0666, 4242, kSize); }, EACCES,
         true},
        {"truncated", [&](auto& o) { plant(o.name(), 0600, me, 1000); }, EINVAL, false},
        {"one page too large", [&](auto& o) { plant(o.name(), 0600, me, kSize + 4096); }, EINVAL,
         false},
        {"a FIFO", [](auto& o) { ASSERT_EQ(::mkfifo(o.hostPath().toLocal8Bit(), 0600), 0); },
         EINVAL, false},
        {"a link to a block of ours",
         [&](auto& o) {
             // The real block sits under a second name, so the case's own name can be a symbolic
             // link to it in the host folder.
             plant(o.name() + QStringLiteral(".target"), 0600, me, kSize);
             ASSERT_EQ(::symlink((o.hostPath() + QStringLiteral(".target")).toLocal8Bit(),
                                 o.hostPath().toLocal8Bit()),
                       0);
         },
         ELOOP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without root, fchown to another uid fails, so those cases are skipped rather than
        // failed.
        if (c.needsRoot && me != 0)
            continue;
        UniqueSharedObject object;
        c.make(object);
        struct stat before
        {
        };
        // lstat describes the link itself, not its target, so before and after compare whatever
        // sits at the name.
        ASSERT_EQ(::lstat(object.hostPath().toLocal8Bit(), &before), 0);

        SharedMemoryOpening opening = openSharedMemory(object.name(), kSize);
        EXPECT_FALSE(opening.memory);
        // A refusal must give no mapping and exactly one failure, at the Open step.
        ASSERT_EQ(opening.failures.size(), 1u);
        EXPECT_EQ(opening.failures[0].step, SharedMemoryFailure::Step::Open);
        EXPECT_EQ(opening.failures[0].errorNumber, c.error);

        struct stat after
        {
        };
        ASSERT_EQ(::lstat(object.hostPath().toLocal8Bit(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_size, before.st_size);
        // Only regular files carry the 0x5A marker; the FIFO and the link are skipped. Reading the
        // marker back shows the refused object was neither truncated nor zeroed.
        if (S_ISREG(after.st_mode)) {
            const int fd = ::open(object.hostPath().toLocal8Bit(), O_RDONLY);
            char first = 0;
            EXPECT_EQ(::pread(fd, &first, 1, 0), 1);
            EXPECT_EQ(first, 0x5A);
            ::close(fd);
        }
        // Removes the target planted by the link case; for the other cases that name does not
        // exist, and the result is ignored.
        removeSharedMemory(object.name() + QStringLiteral(".target"));
    }
}

TEST(SharedMemory, NamesMustBeObjectNames)
{
    // A missing leading slash, a second slash, a bare slash and an empty string must each give one
    // EINVAL failure and no mapping.
    for (const char* name : {"no-slash", "/two/parts", "/", ""}) {
        SCOPED_TRACE(name);
        SharedMemoryOpening opening = openSharedMemory(QString::fromLatin1(name), kSize);
        EXPECT_FALSE(opening.memory);
        ASSERT_EQ(opening.failures.size(), 1u);
        EXPECT_EQ(opening.failures[0].errorNumber, EINVAL);
    }
}

TEST(SharedMemory, UserNameCarriesTheNumericUserId)
{
    // The name gains a leading '/' and a '-' followed by the real uid from getuid, not the
    // effective uid.
    EXPECT_EQ(userSharedMemoryName(QStringLiteral("ORVEL_DataState")),
              QStringLiteral("/ORVEL_DataState-%1").arg(::getuid()));
}
