/*
 * Checks that HostSecurityProducts answers queries for antivirus and firewall products in the
 * SecurityCenter2 namespace from the files under a root folder and a written process tree. Host
 * builds that world in a temporary folder: stub programs, ClamAV databases with set ages, ufw
 * configuration written directly, and processes to run. Each case first describes a fresh Host and
 * then calls products(), which writes the process tree and builds the object under test. Clamd,
 * clamonacc and firewalld count only when both installed and running, ufw follows its
 * configuration, and a FIFO in place of that configuration is not waited for.
 */
#include "platform/posix/HostSecurityProducts.h"

#include "support/ProcFixture.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;
using namespace veridon::test;

namespace {

// Used with their exact case here; a later query shows that matching ignores case.
const QString kVista = QStringLiteral("root\\SecurityCenter2");
const QString kAntivirus = QStringLiteral("AntiVirusProduct");
const QString kFirewall = QStringLiteral("FirewallProduct");

// A host in a folder: programs, ClamAV's databases, ufw's configuration and
// running processes (ids above any real pid).
struct Host
{
    // Holds root/, the host's file system, and the process tree written by writeProcTree.
    TempDir dir;
    std::vector<FakeProcess> processes;

    void program(const char* path)
    {
        dir.write(QStringLiteral("root/") + QLatin1String(path), "#!/bin/sh\n");
    }
    // The modification time is set back by ageSeconds; the file is opened first because Qt only
    // sets file times on an open file.
    void database(const char* name, qint64 ageSeconds)
    {
        const QString path =
            dir.write(QStringLiteral("root/var/lib/clamav/") + QLatin1String(name), "db");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
    }
    void running(const char* exe)
    {
        // Ids count up from 5000000, one per call, so no two fake processes share one; every
        // process is in state 'S' with its path as the only argument.
        processes.push_back(
            {quint32(5000000 + processes.size()), 'S', QLatin1String(exe), {QLatin1String(exe)}});
    }
    // root is created even when the case wrote nothing, so a bare host still has a root folder.
    HostSecurityProducts products()
    {
        dir.mkdir(QStringLiteral("root"));
        return HostSecurityProducts(dir.file(QStringLiteral("root")),
                                    writeProcTree(dir, processes));
    }
};

// Seconds in one day, for database ages.
constexpr qint64 kDay = 86400;

} // namespace

TEST(HostSecurityProducts, ClamAvAsTheAntivirusProduct)
{
    struct Case
    {
        const char* name;
        std::function<void(Host&)> describe;
        const char* enabled;
        const char* onAccess;
        const char* upToDate;
        // Expected productState, compared as its decimal string.
        int state;
    };
    const Case cases[] = {
        {"installed, nothing running, fresh databases",
         [](Host& h) {
             h.program("usr/bin/clamscan");
             h.database("main.cvd", 30 * kDay);
             h.database("daily.cld", kDay);
         },
         "False", "False", "True", 262144},
        {"the daemon runs, the newest database is 8 days old",
         [](Host& h) {
             h.program("usr/sbin/clamd");
             h.database("daily.cvd", 8 * kDay);
             // Written just now; if it counted as a database, daily.cvd at 8 days would not decide
             // freshness.
             h.database("freshclam.dat", 0); // not a database
             h.running("/usr/sbin/clamd");
         },
         "True", "False", "False", 266256},
        {"daemon and on-access scanner, databases just under 7 days",
         [](Host& h) {
             h.program("usr/local/sbin/clamd");
             // Just under 7 days counts as up to date while 8 days does not, so the limit lies
             // between the two.
             h.database("daily.cld", 7 * kDay - 3600);
             h.running("/usr/local/sbin/clamd");
             h.running("/usr/sbin/clamonacc");
         },
         "True", "True", "True", 266240},
        {"no databases at all",
         [](Host& h) {
             h.program("usr/bin/clamscan");
             h.running("/usr/sbin/clamd");
         },
         "True", "False", "False", 266256},
    };
    for (const Case& c : cases) {
        Host host;
        c.describe(host);
        const std::vector<WmiInstance> found = host.products().instances(kVista, kAntivirus);
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].property("displayName"), "ClamAV") << c.name;
        EXPECT_EQ(found[0].property("enabled"), c.enabled) << c.name;
        EXPECT_EQ(found[0].property("onAccessScanningEnabled"), c.onAccess) << c.name;
        EXPECT_EQ(found[0].property("productUptoDate"), c.upToDate) << c.name;
        EXPECT_EQ(found[0].property("productState"), QString::number(c.state)) << c.name;
        // A property the instance lacks reads as the string "NULL".
        EXPECT_EQ(found[0].property("noSuchProperty"), "NULL");
    }

    // Not installed: no product, whatever runs; the older namespace is empty.
    Host bare;
    // Databases and a running clamd without any ClamAV program give no product: being installed is
    // decided by the program files.
    bare.database("daily.cld", 0);
    bare.running("/usr/sbin/clamd");
    EXPECT_TRUE(bare.products().instances(kVista, kAntivirus).empty());
    Host installed;
    installed.program("usr/bin/clamscan");
    // The older SecurityCenter namespace gives nothing, even with ClamAV installed.
    EXPECT_TRUE(
        installed.products().instances(QStringLiteral("root\\SecurityCenter"), kAntivirus).empty());
    // Namespace and class names are matched without regard to case.
    EXPECT_EQ(
        installed.products()
            .instances(QStringLiteral("ROOT\\securitycenter2"), QStringLiteral("antivirusproduct"))
            .size(),
        1u);
}

TEST(HostSecurityProducts, UfwAndFirewalldAsFirewallProducts)
{
    struct Case
    {
        const char* name;
        std::function<void(Host&)> describe;
        QStringList products; // "name enabled"
    };
    const Case cases[] = {
        {"none", [](Host&) {}, {}},
        {"ufw enabled",
         [](Host& h) {
             // Comment lines are skipped; the configuration alone, with no ufw program, yields the
             // ufw product.
             h.dir.write("root/etc/ufw/ufw.conf", "# comment\nENABLED=yes\nLOGLEVEL=low\n");
         },
         {"ufw True"}},
        {"ufw enabled, quoted",
         [](Host& h) { h.dir.write("root/etc/ufw/ufw.conf", "  ENABLED=\"YES\"\n"); },
         {"ufw True"}},
        {"ufw disabled",
         [](Host& h) {
             h.program("usr/sbin/ufw");
             // The commented-out ENABLED=yes must not override the real ENABLED=no.
             h.dir.write("root/etc/ufw/ufw.conf", "ENABLED=no\n#ENABLED=yes\n");
         },
         {"ufw False"}},
        {"ufw installed without its configuration",
         [](Host& h) { h.program("usr/sbin/ufw"); },
         {"ufw False"}},
        {"firewalld running, ufw off",
         [](Host& h) {
             h.program("usr/sbin/firewalld");
             // When both exist, ufw is listed before firewalld.
             h.running("/usr/sbin/firewalld");
             h.dir.write("root/etc/ufw/ufw.conf", "ENABLED=no\n");
         },
         {"ufw False", "firewalld True"}},
        {"firewalld installed, not running",
         [](Host& h) { h.program("usr/sbin/firewalld"); },
         {"firewalld False"}},
    };
    for (const Case& c : cases) {
        Host host;
        c.describe(host);
        QStringList products;
        for (const WmiInstance& product : host.products().instances(kVista, kFirewall))
            products.append(product.property("displayName") + u' ' + product.property("enabled"));
        EXPECT_EQ(products, c.products) << c.name;
    }
}

TEST(HostSecurityProducts, AFifoInPlaceOfTheConfigurationIsNotWaitedFor)
{
    Host host;
    host.program("usr/sbin/ufw");
    host.dir.mkdir("root/etc/ufw");
    // mkfifo returns 0 on success; mode 0600.
    ASSERT_EQ(::mkfifo(QFile::encodeName(host.dir.file("root/etc/ufw/ufw.conf")).constData(), 0600),
              0);
    const std::vector<WmiInstance> found = host.products().instances(kVista, kFirewall);
    ASSERT_EQ(found.size(), 1u);
    // The unreadable configuration leaves ufw installed but reported as disabled.
    EXPECT_EQ(found[0].property("enabled"), "False");
}
