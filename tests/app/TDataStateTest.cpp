#include "app/TDataState.h"

#include "SharedBlockView.h"
#include "support/UniqueSharedObject.h"

#include <QSet>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <new>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace veridon;
using namespace veridon::test;
using namespace std::chrono_literals;

namespace {

QByteArray utf16(const char16_t* text)
{
    QByteArray bytes;
    for (const char16_t* c = text; *c; ++c) {
        bytes.append(char(*c & 0xff));
        bytes.append(char(*c >> 8));
    }
    return bytes + QByteArray(2, '\0');
}

} // namespace

// Each value lands in its entry exactly as the other programs read it.
TEST(TDataState, WritesEntriesByteForByte)
{
    struct Case
    {
        const char* name;
        StateValue value;
        const char* type;
        QByteArray data;
    };
    const Case cases[] = {
        {"maintotray_inform", QStringLiteral("main_run"), "string", utf16(u"main_run")},
        {"empty", QString(), "string", QByteArray(2, '\0')},
        {"cyrillic", QStringLiteral("\u0416 \u00e9"), "string", utf16(u"\u0416 \u00e9")},
        {"count", qint32(-2), "integer", QByteArray("\xfe\xff\xff\xff", 4)},
        {"big", qint32(0x01020304), "integer", QByteArray("\x04\x03\x02\x01", 4)},
        {"orvel_running", true, "boolean", QByteArray("\x01\x00\x00\x00", 4)},
        {"orvel_scanning", false, "boolean", QByteArray(4, '\0')},
    };
    UniqueSharedObject object;
    TDataState state(object.name());
    ASSERT_TRUE(state.isOpen());
    EXPECT_TRUE(state.failures().isEmpty());
    for (const Case& c : cases)
        ASSERT_TRUE(state.write(QLatin1String(c.name), c.value));

    SharedBlockView block(object.name());
    EXPECT_EQ(block.u32(0), quint32(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::size_t at = SharedBlockView::entry(i);
        EXPECT_EQ(block.u32(at), 0u);     // lock free
        EXPECT_EQ(block.u32(at + 4), 1u); // changed
        EXPECT_EQ(block.name(at + 8), QByteArray(cases[i].type));
        EXPECT_EQ(block.name(at + 264), QByteArray(cases[i].name));
        EXPECT_EQ(block.i32(at + 520), cases[i].data.size());
        EXPECT_EQ(block.data(i), cases[i].data);
        EXPECT_EQ(state.read(stateTypeOf(cases[i].value), QLatin1String(cases[i].name)),
                  cases[i].value);
    }
    // The slot after the last entry is untouched.
    const unsigned char* next = block.bytes() + SharedBlockView::entry(int(std::size(cases)));
    EXPECT_EQ(std::count(next, next + 1548, 0), 1548);
}

TEST(TDataState, EntriesAreNamedByTypeAndNameInTheCodePage)
{
    UniqueSharedObject object;
    TDataState state(object.name());
    state.SetString(QStringLiteral("caf\u00e9"), QStringLiteral("text"));
    state.SetBool(QStringLiteral("caf\u00e9"), true); // same name, another type: another entry
    const QString longName(300, u'n');
    state.SetString(longName, QStringLiteral("first"));
    state.SetString(longName, QStringLiteral("second"));

    SharedBlockView block(object.name());
    EXPECT_EQ(block.u32(0), 3u);
    EXPECT_EQ(block.name(SharedBlockView::entry(0) + 264), QByteArray("caf\xe9"));
    EXPECT_EQ(block.name(SharedBlockView::entry(2) + 264), QByteArray(255, 'n'));
    EXPECT_EQ(state.GetString(QStringLiteral("caf\u00e9"), QStringLiteral("-")), u"text");
    EXPECT_TRUE(state.GetBool(QStringLiteral("caf\u00e9"), false));
    EXPECT_EQ(state.GetString(longName, QStringLiteral("-")), u"second");
    EXPECT_EQ(state.GetInteger(QStringLiteral("caf\u00e9"), -7), -7);
    EXPECT_EQ(state.GetString(QStringLiteral("missing"), QStringLiteral("Default")), u"Default");
}

// 511 characters and their zero fill the 1,024 data bytes; longer texts are cut
// there without a zero and read back as the 512 characters that fit.
TEST(TDataState, TextsAtTheEdgeOfTheDataArea)
{
    struct Case
    {
        qsizetype length;
        qsizetype readBack;
        bool zeroAtEnd;
    };
    UniqueSharedObject object;
    TDataState state(object.name());
    SharedBlockView block(object.name());
    int index = 0;
    for (const Case c : {Case{510, 510, true}, Case{511, 511, true}, Case{512, 512, false},
                         Case{700, 512, false}}) {
        SCOPED_TRACE(c.length);
        QString text;
        for (qsizetype i = 0; i < c.length; ++i)
            text += QChar(char16_t(u'A' + i % 26));
        const QString name = QStringLiteral("text%1").arg(c.length);
        state.SetString(name, text);
        const QByteArray data = block.data(index++);
        EXPECT_EQ(data.size(), std::min<qsizetype>(2 * c.length + 2, 1024));
        EXPECT_EQ(data.endsWith(QByteArray(2, '\0')), c.zeroAtEnd);
        EXPECT_EQ(state.GetString(name, {}), text.left(c.readBack));
    }
}

// Another program may have left anything in the block: values are read from
// the data by their type, as the programs of this layout read them (the stored
// length plays no part); impossible counts stay inside the block.
TEST(TDataState, ReadsWhatAnotherProgramWrote)
{
    UniqueSharedObject object;
    TDataState state(object.name());
    SharedBlockView block(object.name());
    block.putEntry(0, "string", "traytomain_inform", 28, utf16(u"scan_computer"));
    block.putEntry(1, "string", "short_length", 8, utf16(u"read to the zero"));
    block.putEntry(2, "boolean", "updater_finish", 4, QByteArray("\x02\0\0\0", 4));
    block.putEntry(3, "integer", "negative_length", -5, QByteArray("\x07\0\0\0", 4));
    block.putEntry(4, "string", "no_zero", 1 << 30, QByteArray(1024, 'a'));
    block.putEntry(5, "double", "unknown_type", 8, QByteArray(8, '\x11'));
    block.setU32(0, 6);

    EXPECT_EQ(state.GetString(QStringLiteral("traytomain_inform"), {}), u"scan_computer");
    EXPECT_EQ(state.GetString(QStringLiteral("short_length"), {}), u"read to the zero");
    EXPECT_TRUE(state.GetBool(QStringLiteral("updater_finish"), false));
    EXPECT_EQ(state.GetInteger(QStringLiteral("negative_length"), -1), 7);
    EXPECT_EQ(state.GetString(QStringLiteral("no_zero"), {}), QString(512, QChar(0x6161)));
    const std::vector<TDataState::Entry> entries = state.entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[5].typeName, u"double");
    EXPECT_FALSE(entries[5].value);

    block.setU32(0, 0xffffffff);
    EXPECT_EQ(state.entries().size(), 100u);
    EXPECT_FALSE(state.write(QStringLiteral("new"), true));
    EXPECT_EQ(block.u32(0), 0xffffffffu);
}

// 99 entries fill the block: a new name is lost, known names still change.
TEST(TDataState, FullBlockLosesOnlyNewNames)
{
    UniqueSharedObject object;
    TDataState state(object.name());
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(state.write(QStringLiteral("value%1").arg(i), qint32(i)));
    EXPECT_FALSE(state.write(QStringLiteral("one too many"), qint32(99)));
    EXPECT_EQ(state.GetInteger(QStringLiteral("one too many"), -1), -1);
    EXPECT_TRUE(state.write(QStringLiteral("value42"), qint32(4242)));

    SharedBlockView block(object.name());
    EXPECT_EQ(block.u32(0), 99u);
    const unsigned char* last = block.bytes() + SharedBlockView::entry(99);
    EXPECT_EQ(std::count(last, last + 1548, 0), 1548);
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ(state.GetInteger(QStringLiteral("value%1").arg(i), -1), i == 42 ? 4242 : i);
}

// Threads of one program creating names at once each get an entry of their own.
TEST(TDataState, ThreadsCreatingNamesAtOnceLoseNone)
{
    constexpr int kThreads = 4;
    constexpr int kNamesEach = 24;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        UniqueSharedObject object;
        TDataState state(object.name());
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (--waiting; waiting > 0;)
                    std::this_thread::yield();
                for (int i = 0; i < kNamesEach; ++i)
                    state.write(QStringLiteral("t%1_%2").arg(t).arg(i), qint32(t * 100 + i));
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(state.entries().size(), std::size_t(kThreads * kNamesEach));
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kNamesEach; ++i)
                ASSERT_EQ(state.GetInteger(QStringLiteral("t%1_%2").arg(t).arg(i), -1),
                          t * 100 + i);
        }
    }
}

TEST(TDataState, WithoutABlockEverythingIsDefault)
{
    UniqueSharedObject object;
    {
        TDataState owner(object.name());
        owner.SetString(QStringLiteral("x"), QStringLiteral("value"));
    }
    ::chmod(object.hostPath().toLocal8Bit(), 0660); // now open to the group: refused

    TDataState state(object.name());
    EXPECT_FALSE(state.isOpen());
    EXPECT_EQ(state.failures(), QStringList(QStringLiteral("Open fail!status:=13")));
    EXPECT_FALSE(state.write(QStringLiteral("x"), QStringLiteral("other")));
    EXPECT_EQ(state.GetString(QStringLiteral("x"), QStringLiteral("Default")), u"Default");
    EXPECT_EQ(state.GetInteger(QStringLiteral("x"), 5), 5);
    EXPECT_TRUE(state.GetBool(QStringLiteral("x"), true));
    EXPECT_TRUE(state.entries().empty());
    EXPECT_FALSE(state.Watch(StateType::String, QStringLiteral("x"), [](const StateValue&) {}));
}

// While another program holds an entry's lock, writes and reads of it wait.
TEST(TDataState, HeldLockMakesOthersWait)
{
    UniqueSharedObject object;
    TDataState state(object.name());
    state.SetString(QStringLiteral("locked"), QStringLiteral("before"));
    SharedBlockView block(object.name());
    block.lockWord(0).store(1);

    auto writer = std::async(std::launch::async, [&] {
        state.SetString(QStringLiteral("locked"), QStringLiteral("after"));
    });
    EXPECT_EQ(writer.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(block.data(0), utf16(u"before"));
    block.lockWord(0).store(0);
    EXPECT_EQ(writer.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(block.data(0), utf16(u"after"));
    EXPECT_EQ(block.lockWord(0).load(), 0u);
}

// A holder that died with the lock would stop every program for good; after
// two seconds the lock is taken over.
TEST(TDataState, LockOfADeadHolderIsTakenOver)
{
    UniqueSharedObject object;
    TDataState state(object.name());
    state.SetBool(QStringLiteral("stuck"), false);
    SharedBlockView block(object.name());
    block.lockWord(0).store(1);
    const auto start = std::chrono::steady_clock::now();
    state.SetBool(QStringLiteral("stuck"), true);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1900ms);
    EXPECT_TRUE(state.GetBool(QStringLiteral("stuck"), false));
    EXPECT_EQ(block.lockWord(0).load(), 0u);
}

// Writers in several processes and threads change one text of varying length
// while readers check every read: a text is one letter repeated as often as
// that letter's writer writes it, never a mix of two writes.
TEST(TDataState, LockKeepsEveryReadWholeUnderContention)
{
    constexpr int kWriters = 4;
    constexpr int kLengths[kWriters] = {511, 3, 260, 97};
    const auto textOf = [&](int writer) { return QString(kLengths[writer], QChar(u'a' + writer)); };
    UniqueSharedObject object;
    TDataState state(object.name());
    state.SetString(QStringLiteral("contended"), textOf(0));

    // Children start only after the parent's threads are running; they share a
    // start flag, run for a fixed time and count the writes they completed.
    struct Shared
    {
        std::atomic<int> go{0};
        std::atomic<int> childWrites{0};
    };
    void* mapped =
        ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* shared = new (mapped) Shared;
    std::vector<pid_t> children;
    for (int writer = 2; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TDataState own(object.name());
            while (shared->go.load() == 0)
                std::this_thread::yield();
            const auto end = std::chrono::steady_clock::now() + 1500ms;
            while (std::chrono::steady_clock::now() < end) {
                own.SetString(QStringLiteral("contended"), textOf(writer));
                ++shared->childWrites;
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer) {
        threads.emplace_back([&, writer] {
            while (!stop)
                state.SetString(QStringLiteral("contended"), textOf(writer));
        });
    }
    shared->go.store(1);
    int reads = 0;
    int torn = 0;
    QSet<QChar> seen;
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < end) {
        const QString text = state.GetString(QStringLiteral("contended"), {});
        // Under load the reader may come before the first write: nothing yet is not torn.
        if (text.isEmpty())
            continue;
        const int writer = text[0].unicode() - u'a';
        if (writer < 0 || writer >= kWriters || text != textOf(writer))
            ++torn;
        else
            seen.insert(text[0]);
        ++reads;
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const int childWrites = shared->childWrites.load();
    ::munmap(mapped, sizeof(Shared));
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // Both a thread of this process and another process got their turns; the
    // lock is not fair, so which of them the reader happened to see is left open.
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_GT(childWrites, 0);
}
