// The Status, Protect and Tools pages over the application core: what the
// status refresh draws, Check Now with its progress and findings, the links of
// the Status page, the Protect switches and the Tools page's tools.
#include "UrlRecorder.h"
#include "app/TSetting.h"
#include "platform/Environment.h"
#include "platform/SecurityHoles.h"
#include "platform/posix/XdgAutostart.h"
#include "support/CompanionToolImage.h"
#include "support/DescribedSecurityCenter.h"
#include "support/FixturePrefix.h"
#include "support/TempDir.h"
#include "support/TestSigner.h"
#include "ui/ImageNote.h"
#include "ui/LabelNote.h"
#include "ui/ProtectPage.h"
#include "ui/StatusPage.h"
#include "ui/TISMainForm.h"
#include "ui/WindowStatus.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

using namespace veridon;
using namespace veridon::test;
using namespace veridon::ui;

namespace {

// Expected colours are compared exactly with grabbed pixels by inkOf, so each must equal what the
// pages draw.
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kDarkRed(0xB4, 0x04, 0x00);
const QColor kGrey(0x59, 0x59, 0x57);
const QColor kOrange(0xFF, 0x99, 0x00);
const QColor kBlack(0, 0, 0);
const QColor kWhite(0xFF, 0xFF, 0xFF);

// The colour the text of a control is drawn in: of the colours drawn, the one
// farthest from the commonest (the background); smoothed edges lie between.
QColor inkOf(QWidget* widget)
{
    // grab() renders the widget off screen, so the colours come from its own painting.
    const QImage image = widget->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    // The strict ">" keeps the first colour reached when counts tie, which is the lowest QRgb
    // value in map order.
    QRgb background = 0;
    int most = 0;
    for (const auto& [rgb, count] : counts)
        if (count > most)
            std::tie(background, most) = std::pair(rgb, count);
    // The distance is the sum of the channel differences. Example: on white, black text scores 765
    // and a smoothed grey (128,128,128) scores 381, so black is chosen as the ink.
    const auto distance = [background](QRgb rgb) {
        return std::abs(qRed(rgb) - qRed(background)) + std::abs(qGreen(rgb) - qGreen(background)) +
               std::abs(qBlue(rgb) - qBlue(background));
    };
    // Starting from the background means a widget drawn in a single colour returns that colour.
    QRgb ink = background;
    for (const auto& [rgb, count] : counts)
        if (distance(rgb) > distance(ink))
            ink = rgb;
    return QColor(ink);
}

// Builds one security-center instance whose name and state are both stored as strings, the way the
// instances are queried.
WmiInstance product(const char* name, int state)
{
    return {{QStringLiteral("displayName"), QString::fromLatin1(name)},
            {QStringLiteral("productState"), QString::number(state)}};
}

class StatusPagesTest : public ::testing::Test
{
protected:
    // The Language folder is linked in from the sources so that the pages get their translated
    // texts. The wine script appends "WINEPREFIX|arguments" to wine.log on every start, so the
    // tests can see what was started and in which prefix.
    StatusPagesTest()
    {
        prefix.addStandardLayout(QStringLiteral("ann"));
        environment = prefix.open();
        paths.programDir = dir.mkdir(QStringLiteral("program"));
        paths.dataDir = dir.file(QStringLiteral("data"));
        QFile::link(QStringLiteral(VERIDON_SOURCE_LANGUAGE_DIR),
                    paths.inProgramDir(QStringLiteral("Language")));
        settings = std::make_unique<TSetting>(paths, *environment);
        settings->Load();
        // Records what is started through Wine, and in which prefix.
        wine =
            dir.write(QStringLiteral("wine"), "#!/bin/sh\necho \"$WINEPREFIX|$*\" >> \"$0.log\"\n");
        // Only the owner may run the script, which is all the process under test needs.
        QFile::setPermissions(wine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The window status holds references to the form, environment, paths and settings, so it is
    // destroyed in the body, before any member goes.
    ~StatusPagesTest() override { status.reset(); }

    // The window's status side, over the tools of the program folder as it is now.
    void open()
    {
        // A copy of `center` is handed over, so later edits to `center` affect only WindowStatus
        // objects built after them. Showing the form and waiting until it is exposed lets grab()
        // and the visibility checks see real painting.
        status = std::make_unique<WindowStatus>(
            form, *environment, paths, *settings, std::make_unique<DescribedSecurityCenter>(center),
            std::make_unique<XdgAutostart>(dir.file(QStringLiteral("autostart"))), nullptr,
            CompanionPrograms(paths.programDir, prefix.path(), wine));
        status->refresh();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // A missing control is reported with its object name, which makes a wrong name in a case easy
    // to find.
    template <typename T = QWidget> T* control(const char* name)
    {
        T* found = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* name) { return control<QLabel>(name)->text(); }
    // isVisibleTo(&form) looks only at the hidden state of the widget and its parents up to the
    // form.
    bool shown(const char* name) { return control(name)->isVisibleTo(&form); }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    // What the stand-in Wine was asked to start, one line per start.
    QStringList wineStarts(int expected)
    {
        QStringList lines;
        // The callers compare what arrived with what they expect.
        (void)QTest::qWaitFor(
            [&] {
                lines = QString::fromLocal8Bit(readAll(wine + QStringLiteral(".log")))
                            .split(u'\n', Qt::SkipEmptyParts);
                return lines.size() >= expected;
            },
            5000);
        return lines;
    }

    // Loads a new TSetting from disk, so the tests see what was saved rather than the window's
    // copy in memory.
    TSetting storedSettings()
    {
        TSetting stored(paths, *environment);
        stored.Load();
        return stored;
    }

    TempDir dir;
    FixturePrefix prefix;
    std::unique_ptr<Environment> environment;
    OwnPaths paths;
    std::unique_ptr<TSetting> settings;
    DescribedSecurityCenter center;
    QString wine;
    TISMainForm form;
    std::unique_ptr<WindowStatus> status;
};

} // namespace

TEST_F(StatusPagesTest, DrawsTheTextsAndColoursOfTheStatus)
{
    struct Line
    {
        const char* control;
        QString text;
        QColor ink;
    };
    struct Case
    {
        const char* name;
        std::function<void(TSetting&, DescribedSecurityCenter&)> setUp;
        std::vector<Line> lines;
        qreal opacity;
    };
    // A fixed last scan checks the format: month, day and year, then time with seconds. An update
    // an hour old is drawn black, while one 49 hours old is shown as "2 days ago" in dark red.
    const QDateTime lastScan(QDate(2026, 3, 4), QTime(10, 11, 12));
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const std::vector<Case> cases = {
        {"everything on, antivirus out of date",
         [&](TSetting& s, DescribedSecurityCenter& c) {
             s.FileProtectOn = true;
             s.DOGEnable = true;
             s.AutoScan = 1;
             s.UpdateMode = 0;
             s.LastScan = lastScan;
             s.LastInjectsFound = 5;
             s.LastUpdate = hourAgo;
             s.Transparency = 0;
             // Both products carry the same productState, yet the antivirus reads "ClamAV
             // Outdated" in orange while the firewall shows only its name in grey.
             c.add(kSecurityCenterVista, "AntiVirusProduct", {product("ClamAV", 266256)});
             c.add(kSecurityCenterVista, "FirewallProduct", {product("ufw", 266256)});
         },
         {{"Label_State_ProtectState", "ON", kGreen},
          {"Label_State_DOGState", "ON", kGreen},
          {"Label_State_AutoScan", "ON", kGreen},
          {"Label_State_AutoUpdate", "ON", kGreen},
          {"Label_State_AntiMalware", "ON", kGreen},
          {"Label_State_AntiVirus", "ClamAV Outdated", kOrange},
          {"Label_State_Firewall", "ufw", kGrey},
          {"Label_State_LastScan", "03/04/2026 10:11:12", {}},
          {"Label_State_LastInjects", "5", {}},
          {"Label_State_LastUpdate", TSetting::formatDateTime(hourAgo), kBlack},
          {"Label_Protect_FileProtect_State", "ON", kGreen}},
         1.0},
        {"everything off, never scanned, no products",
         [&](TSetting& s, DescribedSecurityCenter&) {
             s.FileProtectOn = false;
             s.DOGEnable = false;
             s.AutoScan = 2;
             s.UpdateMode = 2;
             s.LastScan = TSetting::neverScanned();
             s.LastUpdate = QDateTime::currentDateTime().addSecs(-49 * 3600);
             // Transparency 20 is expected to give a window opacity of 215/255, about 0.84, while
             // 0 gives full opacity.
             s.Transparency = 20;
         },
         {{"Label_State_ProtectState", "OFF", kDarkRed},
          {"Label_State_DOGState", "OFF", kDarkRed},
          {"Label_State_AutoScan", "OFF", kDarkRed},
          {"Label_State_AutoUpdate", "OFF", kDarkRed},
          {"Label_State_AntiMalware", "ON", kGreen},
          {"Label_State_AntiVirus", "NO ANTIVIRUS", kDarkRed},
          // No product; a prefix without a Windows Firewall policy has it on.
          {"Label_State_Firewall", "Windows Firewall", kGrey},
          {"Label_State_LastScan", "-", {}},
          {"Label_State_LastUpdate", "2 days ago", kDarkRed},
          {"Label_Protect_FileProtect_State", "OFF", kWhite}},
         215 / 255.0},
    };
    open();
    for (const Case& c : cases) {
        // The center is emptied and refilled before each case and then copied into a new
        // WindowStatus, so products from the first case do not carry over.
        center = {};
        c.setUp(*settings, center);
        // This status has no autostart and no prefix for its companions; only the drawing is
        // checked here.
        status = std::make_unique<WindowStatus>(
            form, *environment, paths, *settings, std::make_unique<DescribedSecurityCenter>(center),
            nullptr, nullptr, CompanionPrograms(paths.programDir, {}));
        status->refresh();
        for (const Line& line : c.lines) {
            // The Protect page draws only while shown.
            form.navigateTo(QByteArray(line.control).startsWith("Label_Protect")
                                ? TISMainForm::kProtectPage
                                : TISMainForm::kStatusPage);
            EXPECT_EQ(text(line.control), line.text) << c.name << " " << line.control;
            // Lines that leave the colour empty ({}) hold an invalid QColor and are checked by
            // text alone.
            if (line.ink.isValid()) {
                EXPECT_EQ(inkOf(control(line.control)), line.ink) << c.name << " " << line.control;
            }
        }
        EXPECT_NEAR(form.windowOpacity(), c.opacity, 0.01) << c.name;
        // The file-protect picture shows image 0 when protection is on and image 1 when it is off.
        EXPECT_EQ(control<ImageNote>("ImageNote_Protect_FileProtect")->imageIndex(),
                  settings->FileProtectOn ? 0 : 1)
            << c.name;
    }
}

// Another writer's saved change, here FileProtectOn turned off, is picked up by the
// setting_changed text command. The window redraws the status, passes setting_changed on to the
// tray, and writes the autostart entry into the folder given to XdgAutostart.
TEST_F(StatusPagesTest, SettingsChangedElsewhereAreReloadedAndTheTrayIsTold)
{
    settings->FileProtectOn = true;
    settings->Save();
    open();
    QSignalSpy notices(status.get(), &WindowStatus::trayNotice);
    TSetting tray = storedSettings();
    tray.FileProtectOn = false;
    tray.DefinitionVersion = QStringLiteral("ignored");
    ASSERT_TRUE(tray.Save());

    form.runTextCommand(QStringLiteral("setting_changed"));
    EXPECT_EQ(text("Label_State_ProtectState"), "OFF");
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last().at(0).toString(), "setting_changed");
    // The autostart entry follows AutoRun, into the folder given.
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("autostart/teliq-veridon.desktop"))));
}

// Clicking a Protect switch saves the new value, redraws the Protect and Status labels, and sends
// exactly one notice to the tray.
TEST_F(StatusPagesTest, ProtectSwitchesAreSavedAndRefreshed)
{
    settings->FileProtectOn = true;
    settings->SystemProtectOn = false;
    settings->ProtectLevel = QStringLiteral("High");
    settings->Save();
    open();
    form.navigateTo(TISMainForm::kProtectPage);
    QSignalSpy notices(status.get(), &WindowStatus::trayNotice);

    click("Panel_Protect_FileProtect");
    EXPECT_FALSE(storedSettings().FileProtectOn);
    EXPECT_EQ(text("Label_Protect_FileProtect_State"), "OFF");
    EXPECT_EQ(text("Label_State_ProtectState"), "OFF");
    EXPECT_EQ(notices.size(), 1);

    // The switch turns what config.ini holds, whoever wrote it last.
    TSetting tray = storedSettings();
    // The file now says on again while the window's copy still says off. A second click turns it
    // off, so the switch reads config.ini before toggling.
    tray.FileProtectOn = true;
    ASSERT_TRUE(tray.Save());
    click("Panel_Protect_FileProtect");
    EXPECT_FALSE(storedSettings().FileProtectOn);

    // Choosing Low is saved at once and moves the level note to its second text (index 1).
    click("RadioButton_Protect_LevelLow");
    EXPECT_EQ(storedSettings().ProtectLevel, "Low");
    EXPECT_EQ(control<LabelNote>("LabelNote_Protect_LevelIntroduction")->index(), 1);
    click("RadioButton_Protect_LevelHigh");
    EXPECT_EQ(storedSettings().ProtectLevel, "High");

    // Nothing stands behind the second switch here: it says so and does nothing.
    EXPECT_TRUE(shown("Label_Protect_SystemProtect_Unavailable"));
    EXPECT_FALSE(shown("Label_Protect_SystemProtect_State"));
    // Counting the notices first lets the check ignore those sent by the earlier clicks.
    const qsizetype before = notices.size();
    click("Panel_Protect_SystemProtect");
    EXPECT_FALSE(storedSettings().SystemProtectOn);
    EXPECT_EQ(notices.size(), before);

    // After a refresh, a last-scanned path pushed straight to the Protect page still shows as
    // given.
    status->refresh();
    form.navigateTo(TISMainForm::kProtectPage);
    form.protectPage()->showLastFileScanned(QStringLiteral("C:\\users\\ann\\a.exe"));
    EXPECT_EQ(text("Label_Protect_LastFileScanned"), "C:\\users\\ann\\a.exe");
}

TEST_F(StatusPagesTest, CheckNowShowsItsProgressAndFindings)
{
    struct Case
    {
        const char* name;
        const char* plugIn; // copied into the program folder; null for none
        const char* holes;  // what the plug-in reports
        int daysSinceScan;
        bool scanNow, holesShown, notCounted, secure;
        const char* holesText;
    };
    // The cases cover: a plug-in reporting holes together with an old scan, no findings, a -1 from
    // the plug-in, a plug-in lacking the expected export, and no plug-in at all. Only the first
    // leads to the Scan Now reminder and the holes text, and only the last shows "not counted".
    const Case cases[] = {
        {"holes and an old scan", VERIDON_GAPSCAN_FIXTURE, "4", 5, true, true, false, false,
         "4 security holes found"},
        {"nothing found", VERIDON_GAPSCAN_FIXTURE, "0", 1, false, false, false, true, nullptr},
        {"the plug-in's -1 is no finding", VERIDON_GAPSCAN_FIXTURE, "-1", 1, false, false, false,
         true, nullptr},
        {"a plug-in without the export", VERIDON_GAPSCAN_WITHOUT_EXPORT, "4", 1, false, false,
         false, true, nullptr},
        {"no plug-in: not counted, said so", nullptr, "4", 1, false, false, true, true, nullptr},
    };
    open();
    auto* progress = control<QProgressBar>("ProgressBar_State_Check");
    auto* button = control<QPushButton>("Button_State_CheckNow");
    const QString library = securityHolesLibrary(paths.programDir);
    for (const Case& c : cases) {
        // The library is removed every round: the no-plug-in case needs it gone, and QFile::copy
        // does not overwrite an existing file.
        QFile::remove(library);
        if (c.plugIn) {
            ASSERT_TRUE(QFile::copy(QLatin1String(c.plugIn), library));
        }
        // The count the plug-in reports is set before the click, so each case's check reads its
        // own value.
        qputenv("VERIDON_FIXTURE_HOLES", c.holes);
        // A scan 5 days old brings up the Scan Now panel, while one a day old does not.
        settings->LastScan = QDateTime::currentDateTime().addDays(-c.daysSinceScan);
        std::vector<int> steps;
        const auto connection = QObject::connect(progress, &QProgressBar::valueChanged,
                                                 [&](int value) { steps.push_back(value); });

        click("Button_State_CheckNow");
        // Right after the click the check is still running, so the button is disabled, the
        // progress bar is shown and the "secure" label is hidden.
        EXPECT_FALSE(button->isEnabled()) << c.name;
        EXPECT_TRUE(shown("ProgressBar_State_Check")) << c.name;
        EXPECT_FALSE(shown("Label_State_PCisSecure")) << c.name;
        status->checkNow(); // a second request while one runs is ignored
        ASSERT_TRUE(QTest::qWaitFor([&] { return !status->checkRunning(); }, 20000)) << c.name;
        // The lambda writes to the round-local `steps`; disconnecting keeps later progress signals
        // from touching a vector that no longer exists.
        QObject::disconnect(connection);

        EXPECT_TRUE(button->isEnabled()) << c.name;
        EXPECT_EQ(button->text(), "Check Again") << c.name;
        EXPECT_FALSE(shown("ProgressBar_State_Check")) << c.name;
        ASSERT_FALSE(steps.empty()) << c.name;
        // is_sorted allows repeated values, so the progress only has to never go back, ending at
        // 100.
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << c.name;
        EXPECT_EQ(steps.back(), 100) << c.name;
        EXPECT_EQ(shown("Panel_State_ScanNow"), c.scanNow) << c.name;
        EXPECT_EQ(shown("Label_State_SecurityHoles_Vulnerability"), c.holesShown) << c.name;
        if (c.holesText) {
            EXPECT_EQ(text("Label_State_SecurityHoles_Vulnerability"), c.holesText) << c.name;
        }
        EXPECT_EQ(shown("Label_State_SecurityHoles_NotCounted"), c.notCounted) << c.name;
        EXPECT_FALSE(shown("Label_State_Privacy_NeedClear")) << c.name;
        EXPECT_EQ(shown("Label_State_PCisSecure"), c.secure) << c.name;
        EXPECT_EQ(control<ImageNote>("ImageNote_State_Analysis")->imageIndex(),
                  c.secure ? StatusPage::kAnalysisSecure : StatusPage::kAnalysisAttention)
            << c.name;
    }
    // Unset so that later tests do not inherit this count.
    qunsetenv("VERIDON_FIXTURE_HOLES");

    // "Check Again" survives the next refresh's translation.
    status->refresh();
    // The button's "Check Again" text must not be reset to its first label by the texts that
    // refresh applies.
    EXPECT_EQ(button->text(), "Check Again");
}

// Twelve history files in the prefix are enough for the check to report privacy problems: one per
// file, so the label reads 12, and the PC is no longer called secure.
TEST_F(StatusPagesTest, PrivacyProblemsAreFoundAndShown)
{
    // Internet Explorer's history, one of the items checked by default; the
    // analysis speaks of problems from eleven traces on.
    for (int i = 0; i < 12; ++i)
        prefix.addFile(
            QStringLiteral("C:\\users\\ann\\AppData\\Local\\Microsoft\\Windows\\History\\"
                           "%1.txt")
                .arg(i),
            QByteArray(1024, 'x'));
    settings->LastScan = QDateTime::currentDateTime();
    open();
    click("Button_State_CheckNow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status->checkRunning(); }, 20000));
    ASSERT_TRUE(shown("Label_State_Privacy_NeedClear"));
    EXPECT_EQ(text("Label_State_Privacy_NeedClear"), "12 privacy problems found");
    EXPECT_FALSE(shown("Label_State_PCisSecure"));
}

// Destroying the status while a check runs must return without waiting for it or crashing.
// processEvents then delivers what the check left queued, and nothing re-enables the button
// afterwards.
TEST_F(StatusPagesTest, ClosingDuringAnAnalysisNeitherHangsNorCrashes)
{
    open();
    status->checkNow();
    ASSERT_TRUE(status->checkRunning());
    status.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(control<QPushButton>("Button_State_CheckNow")->isEnabled());
}

TEST_F(StatusPagesTest, LinksOpenOptionsPagesCompanionsAndTheScanLogs)
{
    // The updater is native; the trace wiper only a Windows program; the
    // security-holes tool is missing.
    const QString updater = dir.write(QStringLiteral("program/ORVELUpdater"),
                                      "#!/bin/sh\necho \"native|$*\" >> \"$0.log\"\n");
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir.write(QStringLiteral("program/e_tracewipe.EXE"), "MZ");
    open();

    QSignalSpy options(&form, &TISMainForm::optionsRequested);
    // Each link must emit optionsRequested once, carrying the option node listed beside it; the
    // node numbers are checked as given.
    const std::pair<const char*, int> nodes[] = {
        {"Label_State_AutoScan", 3},   {"Label_State_AutoUpdate", 6},   {"Label_State_DOGState", 9},
        {"ImageNote_Quarantine", 4},   {"Label_Addition_Isolation", 4}, {"ImageNote_Setting", 0},
        {"Label_Addition_Setting", 0},
    };
    for (const auto& [name, node] : nodes) {
        // The spy is cleared before every click, so each check counts only that click's signal.
        options.clear();
        click(name);
        ASSERT_EQ(options.size(), 1) << name;
        EXPECT_EQ(options.at(0).at(0).toInt(), node) << name;
    }

    // Both update links start the native updater directly, so its log must hold two lines and wine
    // is not involved.
    click("Label_State_RunUpdate");
    click("ImageNote_Update");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return readAll(updater + QStringLiteral(".log")).count('\n') == 2; }, 5000));

    // The findings are shown by hand so that the privacy and security-holes labels can be clicked
    // without running a check.
    form.statusPage()->showFindings({true, 3, 2}, form.texts());
    click("Label_State_Privacy_NeedClear");
    click("Label_State_SecurityHoles_Vulnerability"); // B_Gapcheck.exe is missing: nothing
    // Only the trace wiper starts, through wine in the prefix with "/auto"; the missing
    // security-holes tool starts nothing.
    const QStringList starts = wineStarts(1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0], prefix.path() + QStringLiteral("|") +
                             paths.inProgramDir(QStringLiteral("e_tracewipe.EXE")) +
                             QStringLiteral(" /auto"));

    // UrlRecorder captures URLs opened with the file scheme. Clicking History creates the log/Scan
    // folder if needed and opens exactly that folder.
    UrlRecorder opened(QStringLiteral("file"));
    click("Label_State_History");
    const QString logs = paths.inProgramDir(QStringLiteral("log/Scan"));
    EXPECT_TRUE(QFileInfo(logs).isDir());
    ASSERT_EQ(opened.urls().size(), 1);
    EXPECT_EQ(opened.urls()[0].toLocalFile(), logs);

    // The Status page's protection label leads to the Protect page.
    click("Label_State_ProtectState");
    EXPECT_EQ(form.currentPage(), TISMainForm::kProtectPage);
}

// Only tools signed with the publisher name used for `ours` are listed. The unsigned one and the
// one signed by another name are skipped, so only panels 0 and 1 are filled.
TEST_F(StatusPagesTest, ToolsPageShowsOurSignedToolsAndStartsThem)
{
    const TestSigner ours(
        QStringLiteral("/O=Teliq Information Technology/CN=Teliq Information Technology"));
    // A tool's label is its resource name when it has one; b_second has none, so its file name
    // without extension is shown.
    dir.write(QStringLiteral("program/A_First.exe"),
              ours.sign(companionToolImage(QStringLiteral("First Tool"), 0xFF0000FF)));
    dir.write(QStringLiteral("program/b_second.exe"),
              ours.sign(companionToolImage({}, 0xFFFF0000)));
    dir.write(QStringLiteral("program/C_Unsigned.exe"),
              companionToolImage(QStringLiteral("Unsigned"), 0xFF00FF00));
    dir.write(QStringLiteral("program/D_Other.exe"),
              TestSigner(QStringLiteral("/CN=Someone Else"))
                  .sign(companionToolImage(QStringLiteral("Other"), 0xFF00FF00)));
    // b_second has a native build beside it.
    const QString native = dir.write(QStringLiteral("program/b_second"),
                                     "#!/bin/sh\necho \"native|$*\" >> \"$0.log\"\n");
    QFile::setPermissions(native, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    open();
    form.navigateTo(TISMainForm::kToolsPage);

    EXPECT_FALSE(shown("Label_Tools_None"));
    EXPECT_EQ(text("Label_Tools_0"), "First Tool");
    EXPECT_EQ(text("Label_Tools_1"), "b_second");
    for (const char* hidden : {"Panel_Tools_2", "Panel_Tools_8"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    const std::pair<const char*, QColor> icons[] = {{"ImageNote_Tools_0", QColor(0, 0, 0xFF)},
                                                    {"ImageNote_Tools_1", QColor(0xFF, 0, 0)}};
    // Icons are scaled to 48x48. The centre pixel must be the colour the tool image was built
    // with: blue for the first tool, red for the second.
    for (const auto& [name, colour] : icons) {
        const QImage icon = control<QLabel>(name)->pixmap().toImage();
        EXPECT_EQ(icon.size(), QSize(48, 48)) << name;
        EXPECT_EQ(icon.pixelColor(24, 24), colour) << name;
    }

    // A Windows tool without a native build beside it is started through wine in the prefix, with
    // no arguments.
    click("Label_Tools_0");
    const QStringList starts = wineStarts(1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0], prefix.path() + QStringLiteral("|") +
                             paths.inProgramDir(QStringLiteral("A_First.exe")));
    // When a native build sits beside the tool, that build is started directly with no arguments,
    // and wine is not used.
    click("ImageNote_Tools_1");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readAll(native + QStringLiteral(".log")) == "native|\n"; }, 5000));
}

// With no signed tools in the program folder, the "none" label is shown instead of the first
// panel.
TEST_F(StatusPagesTest, AnEmptyProgramFolderHasNoTools)
{
    open();
    form.navigateTo(TISMainForm::kToolsPage);
    EXPECT_TRUE(shown("Label_Tools_None"));
    EXPECT_FALSE(shown("Panel_Tools_0"));
}
