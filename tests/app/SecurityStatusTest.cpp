/*
 * Tests computeStatus, which turns the settings, the answers of a described security center and
 * the scanned registry into the status lines, each a text with colours. It also tests
 * refreshStatus, which in addition keeps the autostart entry in line with AutoRun and sends a
 * notice to the tray. The Status fixture opens an empty fixture prefix, builds settings on a fresh
 * program folder, and exposes a DescribedSecurityCenter whose answers the cases clear and refill
 * before asking for the status. Products are described per namespace and class, so the order in
 * which namespaces are asked and products are read decides which product a line names.
 */
#include "app/SecurityStatus.h"

#include "app/SecurityProducts.h"
#include "app/TSetting.h"
#include "platform/SecurityCenter.h"
#include "platform/posix/XdgAutostart.h"
#include "support/DescribedSecurityCenter.h"
#include "support/FixturePrefix.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>
#include <map>

using namespace veridon;
using veridon::test::DescribedSecurityCenter;
using veridon::test::FixturePrefix;
using veridon::test::TempDir;

namespace {

// Namespaces taken from the test support. Products under kXp are described by separate scanning
// and up-to-date fields, and those under kVista by one productState number.
constexpr const char* kXp = test::kSecurityCenterXp;
constexpr const char* kVista = test::kSecurityCenterVista;

// Builds an instance from a display name and a productState written as decimal text. The case
// names below give the reading computeStatus is expected to make of each number.
WmiInstance withState(const char* name, int state)
{
    return {{QStringLiteral("displayName"), QString::fromLatin1(name)},
            {QStringLiteral("productState"), QString::number(state)}};
}

// Template for one firewall policy key: %1 is the profile name and %2 the EnableFirewall dword as
// eight hex digits.
const QString kPolicy = QStringLiteral(
    "[HKLM\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\%1]\n"
    "\"EnableFirewall\"=dword:%2\n");

class Status : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so dir and prefix already exist when
    // environment is opened here, before the body fills paths.
    Status() : environment(prefix.open())
    {
        paths.programDir = dir.mkdir(QStringLiteral("program"));
        paths.dataDir = dir.file(QStringLiteral("data"));
        settings = std::make_unique<TSetting>(paths, *environment);
        settings->Load();
    }

    // Defaults to the current time. The update-age test passes a fixed time so the day count
    // cannot drift.
    SecurityStatus status(const QDateTime& now = QDateTime::currentDateTime())
    {
        return computeStatus(*settings, center, environment->registry(), now);
    }

    TempDir dir;
    FixturePrefix prefix;
    std::unique_ptr<Environment> environment;
    OwnPaths paths;
    std::unique_ptr<TSetting> settings;
    DescribedSecurityCenter center;
};

} // namespace

TEST_F(Status, AntivirusProducts)
{
    struct Case
    {
        const char* name;
        std::function<void(DescribedSecurityCenter&)> describe;
        const char* text;
        StatusColour colour;
    };
    // With several products the line names the first one that is on. When none is on, it names the
    // first product, marked Off. Colours are grey for on, orange for out of date, and dark red for
    // off or for no product.
    const Case cases[] = {
        {"none", [](DescribedSecurityCenter&) {}, "NO ANTIVIRUS", StatusColour::DarkRed},
        {"on and up to date",
         [](DescribedSecurityCenter& c) {
             c.add(kVista, "AntiVirusProduct", {withState("Alpha", 266240)});
         },
         "Alpha", StatusColour::Grey},
        {"on and out of date",
         [](DescribedSecurityCenter& c) {
             c.add(kVista, "AntiVirusProduct", {withState("Alpha", 266256)});
         },
         "Alpha Outdated", StatusColour::Orange},
        {"off",
         [](DescribedSecurityCenter& c) {
             c.add(kVista, "AntiVirusProduct", {withState("Alpha", 262144)});
         },
         "Alpha Off", StatusColour::DarkRed},
        {"the first off, the second on: the second",
         [](DescribedSecurityCenter& c) {
             c.add(kVista, "AntiVirusProduct",
                   {withState("Alpha", 262144), withState("Beta", 266240)});
         },
         "Beta", StatusColour::Grey},
        {"both off: the first, off",
         [](DescribedSecurityCenter& c) {
             c.add(kVista, "AntiVirusProduct",
                   {withState("Alpha", 393216), withState("Beta", 262160)});
         },
         "Alpha Off", StatusColour::DarkRed},
        {"the older namespace first: scanning on access, out of date",
         [](DescribedSecurityCenter& c) {
             // A product in the older namespace is named even though a newer-namespace product is
             // on, so that namespace is asked first. Its flags are compared without regard to
             // case.
             c.add(kXp, "AntiVirusProduct",
                   {{{"displayName", "Gamma"},
                     {"onAccessScanningEnabled", "true"},
                     {"productUptoDate", "FALSE"}}});
             c.add(kVista, "AntiVirusProduct", {withState("Alpha", 266240)});
         },
         "Gamma Outdated", StatusColour::Orange},
        {"the older namespace: not scanning on access",
         [](DescribedSecurityCenter& c) {
             c.add(kXp, "AntiVirusProduct",
                   {{{"displayName", "Gamma"},
                     {"onAccessScanningEnabled", "False"},
                     {"productUptoDate", "True"}}});
         },
         "Gamma Off", StatusColour::DarkRed},
    };
    for (const Case& c : cases) {
        // The fixture's center is shared by every row, so earlier answers are cleared first.
        center.answers.clear();
        c.describe(center);
        const StatusText line = status().antivirus;
        EXPECT_EQ(line.text, QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(line.colour, c.colour) << c.name;
    }
}

TEST_F(Status, FirewallProductsAndTheWindowsFirewallPolicy)
{
    struct Case
    {
        const char* name;
        std::vector<WmiInstance> products;
        const char* standard; // EnableFirewall of the profiles; null: no key
        const char* publicProfile;
        const char* text;
        StatusColour colour;
    };
    // With no policy key the Windows Firewall counts as on, and any profile set to 0 turns it off.
    // A product that is on is named. A product that is off gives way to the Windows Firewall when
    // the policy is on or absent, and is named with Off only when the policy is off.
    const Case cases[] = {
        {"no product, no policy: the firewall's default, on",
         {},
         nullptr,
         nullptr,
         "Windows Firewall",
         StatusColour::Grey},
        {"no product, the public profile off alone",
         {},
         nullptr,
         "00000000",
         "Windows Firewall Off",
         StatusColour::DarkRed},
        {"no product, the policy on",
         {},
         "00000001",
         nullptr,
         "Windows Firewall",
         StatusColour::Grey},
        {"no product, one profile off",
         {},
         "00000001",
         "00000000",
         "Windows Firewall Off",
         StatusColour::DarkRed},
        {"a product on",
         {{{"displayName", "ufw"}, {"enabled", "True"}}},
         nullptr,
         nullptr,
         "ufw",
         StatusColour::Grey},
        {"a product on by its state",
         {withState("Wall", 266256)},
         nullptr,
         nullptr,
         "Wall",
         StatusColour::Grey},
        {"a product off, the policy on",
         {{{"displayName", "ufw"}, {"enabled", "False"}}},
         "00000001",
         "00000001",
         "Windows Firewall",
         StatusColour::Grey},
        {"a product off, no policy: the Windows Firewall on",
         {{{"displayName", "ufw"}, {"enabled", "False"}}},
         nullptr,
         nullptr,
         "Windows Firewall",
         StatusColour::Grey},
        {"a product off, the policy off",
         {{{"displayName", "ufw"}, {"enabled", "False"}}},
         "00000000",
         nullptr,
         "ufw Off",
         StatusColour::DarkRed},
        {"the first product on",
         {{{"displayName", "ufw"}, {"enabled", "False"}},
          {{"displayName", "firewalld"}, {"enabled", "TRUE"}}},
         nullptr,
         nullptr,
         "firewalld",
         StatusColour::Grey},
    };
    for (const Case& c : cases) {
        // Each row opens a prefix of its own holding only its policy keys, so no registry state
        // carries over between rows.
        FixturePrefix scanned;
        QString policy;
        if (c.standard)
            policy +=
                kPolicy.arg(QStringLiteral("StandardProfile"), QString::fromLatin1(c.standard));
        if (c.publicProfile)
            policy +=
                kPolicy.arg(QStringLiteral("PublicProfile"), QString::fromLatin1(c.publicProfile));
        // An empty policy text still opens a prefix; that gives the rows with no key.
        scanned.addRegistryText(policy);
        const auto scannedEnvironment = scanned.open();
        center.answers.clear();
        center.add(kVista, "FirewallProduct", c.products);
        const StatusText line =
            computeStatus(*settings, center, scannedEnvironment->registry()).firewall;
        EXPECT_EQ(line.text, QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(line.colour, c.colour) << c.name;
    }
}

TEST_F(Status, LastUpdateAgeInDays)
{
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0, 0));
    struct Case
    {
        qint64 secondsAgo;
        const char* text; // null: the time itself
        StatusColour colour;
    };
    // Below one day (86399 seconds) the line shows the time itself in black. From 25 hours on it
    // shows whole days, rounded down, in dark red, so 49 hours gives 2. A time 25 hours in the
    // future also reads as 1 day.
    const Case cases[] = {
        {2 * 3600, nullptr, StatusColour::Black},
        {86399, nullptr, StatusColour::Black},
        {25 * 3600, "1 day ago", StatusColour::DarkRed},
        {49 * 3600, "2 days ago", StatusColour::DarkRed},
        {-25 * 3600, "1 day ago", StatusColour::DarkRed}, // a clock set back
        {400 * 86400, "400 days ago", StatusColour::DarkRed},
    };
    for (const Case& c : cases) {
        // LastUpdate is set relative to the fixed now, and that same now is passed to status.
        settings->LastUpdate = now.addSecs(-c.secondsAgo);
        const StatusText line = status(now).lastUpdate;
        EXPECT_EQ(line.text, c.text ? QString::fromLatin1(c.text)
                                    : TSetting::formatDateTime(settings->LastUpdate))
            << c.secondsAgo;
        EXPECT_EQ(line.colour, c.colour) << c.secondsAgo;
    }
}

TEST_F(Status, TranslatedTextsComeFromTheSelectedLanguage)
{
    // Language file under program/Language with an ORVEL_M section and CRLF lines; %d takes the
    // day count and %s the product name.
    dir.write(QStringLiteral("program/Language/Deutsch.lng"),
              "[ORVEL_M]\r\nDayAgo=vor %d Tag\r\nDaysAgo=vor %d Tagen\r\n"
              "NoAntivirus=KEIN VIRENSCHUTZ\r\nAntiVirusOutDate=%s veraltet\r\n");
    // programDir is repointed and TSetting rebuilt so the new settings read from the folder just
    // written. Language is set before selectLanguage runs.
    paths.programDir = dir.file(QStringLiteral("program"));
    settings = std::make_unique<TSetting>(paths, *environment);
    settings->Language = QStringLiteral("Deutsch");
    settings->selectLanguage();
    const QDateTime now = QDateTime::currentDateTime();
    settings->LastUpdate = now.addSecs(-49 * 3600);
    EXPECT_EQ(status(now).lastUpdate.text, "vor 2 Tagen");
    EXPECT_EQ(status(now).antivirus.text, "KEIN VIRENSCHUTZ");
    // Added without clearing: the earlier calls saw no product, so this is the only answer.
    center.add(kVista, "AntiVirusProduct", {withState("Alpha", 266256)});
    EXPECT_EQ(status(now).antivirus.text, "Alpha veraltet");
}

TEST_F(Status, SwitchesLinesAndFigures)
{
    // One protection switch on and one off, so both looks can be compared: on is all green with
    // background and state image 0, off is a dark red line with white caption and intro.
    settings->FileProtectOn = true;
    settings->SystemProtectOn = false;
    // UpdateMode 1 shows auto update ON and 2 shows OFF. AutoScan 2 shows OFF and 0 shows ON, so
    // the two settings read in opposite ways.
    settings->UpdateMode = 1;
    settings->DOGEnable = false;
    settings->AutoScan = 2;
    settings->LastInjectsFound = 7;
    settings->DefinitionVersion = QStringLiteral("1.2.3");
    settings->DefinitionDate = QStringLiteral("05/06/2026");
    settings->DefinitionCount = QStringLiteral("4242");
    SecurityStatus s = status();

    EXPECT_EQ(s.fileProtection.text, "ON");
    EXPECT_EQ(s.fileProtection.lineColour, StatusColour::Green);
    EXPECT_EQ(s.fileProtection.captionColour, StatusColour::Green);
    EXPECT_EQ(s.fileProtection.introColour, StatusColour::Grey);
    EXPECT_EQ(s.fileProtection.backgroundImage, 0);
    EXPECT_EQ(s.fileProtection.stateImage, 0);
    EXPECT_EQ(s.systemProtection.text, "OFF");
    EXPECT_EQ(s.systemProtection.lineColour, StatusColour::DarkRed);
    EXPECT_EQ(s.systemProtection.captionColour, StatusColour::White);
    EXPECT_EQ(s.systemProtection.introColour, StatusColour::White);
    EXPECT_EQ(s.systemProtection.backgroundImage, 2);
    EXPECT_EQ(s.systemProtection.stateImage, 1);

    EXPECT_EQ(s.autoUpdate.text, "ON");
    EXPECT_EQ(s.autoUpdate.colour, StatusColour::Green);
    EXPECT_EQ(s.dogDetection.text, "OFF");
    EXPECT_EQ(s.dogDetection.colour, StatusColour::DarkRed);
    EXPECT_EQ(s.autoScan.text, "OFF");
    EXPECT_EQ(s.antiMalware.text, "ON");
    // LastScan was never set, so the line shows a dash.
    EXPECT_EQ(s.lastScan, "-");
    EXPECT_EQ(s.lastDetections, "7");
    // Version and date are joined with the date in parentheses.
    EXPECT_EQ(s.definitionVersion, "1.2.3 (05/06/2026)");
    EXPECT_EQ(s.definitionCount, "4242");

    settings->LastScan = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6));
    settings->UpdateMode = 2;
    settings->AutoScan = 0;
    s = status();
    EXPECT_EQ(s.lastScan, "02/03/2026 04:05:06");
    EXPECT_EQ(s.autoUpdate.text, "OFF");
    EXPECT_EQ(s.autoScan.text, "ON");

    // A transparency of 0 or below gives no alpha; 1 gives 253, and 20 and 127 both give 215.
    const std::pair<int, std::optional<quint8>> alphas[] = {
        {0, std::nullopt}, {-3, std::nullopt}, {1, 253}, {20, 215}, {127, 215}};
    for (const auto& [transparency, alpha] : alphas) {
        settings->Transparency = transparency;
        EXPECT_EQ(status().alpha, alpha) << transparency;
    }
    // Colours map to 0xRRGGBB values.
    EXPECT_EQ(rgbOf(StatusColour::DarkRed), 0xB40400u);
    EXPECT_EQ(rgbOf(StatusColour::Orange), 0xFF9900u);
}

TEST_F(Status, RefreshKeepsTheAutostartEntryInLineAndTellsTheTray)
{
    // Entries go to a folder inside the temporary directory.
    XdgAutostart autostart(dir.file(QStringLiteral("config/autostart")));
    QStringList notices;
    // The notice callback records what refreshStatus tells the tray, and each refresh below adds
    // one notice.
    const StatusServices services{center, environment->registry(), &autostart,
                                  [&](const QString& notice) { notices.append(notice); }};
    // The expected entry starts the tray program in the program folder.
    const QString tray = QDir(paths.programDir).filePath(QStringLiteral("ORVELtray"));

    settings->AutoRun = true;
    // refreshStatus brings ScanMaxFilesize from 30 down to 10.
    settings->ScanMaxFilesize = 30;
    refreshStatus(*settings, services);
    EXPECT_EQ(autostart.program(kAutostartName), tray);
    EXPECT_EQ(notices, QStringList{QStringLiteral("setting_changed")});
    EXPECT_EQ(settings->ScanMaxFilesize, 10);

    // An entry that starts something else is rewritten.
    autostart.setProgram(kAutostartName, QStringLiteral("/tmp/elsewhere/ORVELtray"));
    refreshStatus(*settings, services);
    EXPECT_EQ(autostart.program(kAutostartName), tray);

    settings->AutoRun = false;
    refreshStatus(*settings, services);
    // With AutoRun off both the entry and its file are gone.
    EXPECT_FALSE(autostart.program(kAutostartName));
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath(kAutostartName)));
    // Three refreshes, three notices, even when nothing was rewritten.
    EXPECT_EQ(notices.size(), 3);
    // Nothing of it went into the scanned prefix's Run key.
    EXPECT_TRUE(environment->registry()
                    .values(RegRoot::LocalMachine,
                            QStringLiteral("SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run"))
                    .isEmpty());
}
