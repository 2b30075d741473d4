/*
 * Checks that loaded language files retitle controls by object name in every open window and
 * supply run-time messages. The check also covers the shipped language files themselves. The
 * fixture fills a temporary language folder with the shipped English.lng and a small Test.lng. It
 * then builds the main form and a selection dialog parented to it. TLanguage loads a language by
 * name from that folder, translateAll pushes it into the windows, and the form's texts() answer
 * message lookups. Two further tests read the source folder directly and compare the German keys
 * with the English ones and the byte format of every .lng file.
 */
#include "store/TExtIniFile.h"
#include "support/FixturePrefix.h"
#include "tools/TLanguage.h"
#include "ui/ImageNote.h"
#include "ui/LabelNote.h"
#include "ui/ResultsTableModel.h"
#include "ui/TISMainForm.h"
#include "ui/TSelectVolumeForm.h"
#include "ui/WindowTranslator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;
using namespace veridon::ui;

namespace {

// Source-tree folder holding English.lng and German.lng.
const QString kLanguageDir = QStringLiteral(VERIDON_SOURCE_LANGUAGE_DIR);

class TranslationTest : public ::testing::Test
{
protected:
    TranslationTest()
    {
        // English is copied in so the first test can switch back to it from Test.
        QFile::copy(kLanguageDir + QStringLiteral("/English.lng"),
                    m_languages.file(QStringLiteral("English.lng")));
        // A language of the test's own: the main window's section has no
        // caption key; the dialog's has one.
        m_languages.write(QStringLiteral("Test.lng"),
                          "\xEF\xBB\xBF[Main]\r\nDisplayName=Test\r\n"
                          "[ORVEL_M]\r\nStopAndLeave=Really stop?\r\n"
                          "[ORVEL_ISMainForm]\r\n"
                          "Button_State_CheckNow.Caption=Check it\r\n"
                          "Label_Control_Scan.Caption=Scanning\r\n"
                          "ImageNote_Control_Tools.Hint=All tools\r\n"
                          "ListView_Scan_result.Columns[1].Caption=Kind\r\n"
                          "MenuItem_Result_SelectAll.Caption=Everything\r\n"
                          "[ORVEL_SelectVolumeForm]\r\n"
                          "SelectVolumeForm.Caption=Targets\r\n"
                          "CheckTree_SelectPath.Items[3].Caption=By hand\r\n"
                          "LabelNote_SelectPath_Info.Items[0].Caption=Only the system\r\n"
                          "Button_Scan.Caption=Go\r\n");
        m_prefix.addStandardLayout();
        m_environment = m_prefix.open();
        // The dialog is parented to m_form, and translateAll still gives it its own section.
        m_dialog = std::make_unique<TSelectVolumeForm>(*m_environment, &m_form);
    }

    // A missing control is recorded as a non-fatal failure that names it.
    template <typename T> T* in(QWidget& window, const char* name)
    {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TempDir m_languages;
    FixturePrefix m_prefix;
    std::unique_ptr<Environment> m_environment;
    TISMainForm m_form;
    // Declared after m_form, so the dialog is destroyed first and leaves its parent's child list
    // before the parent deletes its children.
    std::unique_ptr<TSelectVolumeForm> m_dialog;
};

TEST_F(TranslationTest, ControlsAreTranslatedByTheirNamesInEveryOpenWindow)
{
    // The names given to LoadLanguage match the base names of the .lng files in m_languages.
    TLanguage language(QLatin1String(TLanguage::kPrefix), m_languages.path());
    ASSERT_TRUE(language.LoadLanguage(QStringLiteral("Test")));
    // Called with the language only, so it finds both the form and the dialog by itself.
    translateAll(language);

    EXPECT_EQ(m_form.windowTitle(), "Teliq Veridon"); // no caption key: unchanged
    EXPECT_EQ(in<QPushButton>(m_form, "Button_State_CheckNow")->text(), "Check it");
    EXPECT_EQ(in<QLabel>(m_form, "Label_Control_Scan")->text(), "Scanning");
    EXPECT_EQ(in<ImageNote>(m_form, "ImageNote_Control_Tools")->toolTip(), "All tools");
    EXPECT_EQ(m_form.resultsTable().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Kind");
    // Column 2 has no key in Test.lng, so it keeps the English header.
    EXPECT_EQ(m_form.resultsTable().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Description"); // no key: unchanged
    EXPECT_EQ(in<QAction>(m_form, "MenuItem_Result_SelectAll")->text(), "Everything");
    // The dialog is owned by the main window but has a section of its own.
    EXPECT_EQ(m_dialog->windowTitle(), "Targets");
    auto* tree = in<QTreeWidget>(*m_dialog, "CheckTree_SelectPath");
    EXPECT_EQ(tree->topLevelItem(3)->text(0), "By hand");
    // Item 0 has no key, so it keeps its built-in text.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "System Area");
    auto* info = in<LabelNote>(*m_dialog, "LabelNote_SelectPath_Info");
    EXPECT_EQ(info->items()[0], "Only the system");
    // Replacing Items[0] also changes the shown text, because item 0 is the one on display.
    EXPECT_EQ(info->text(), "Only the system");
    EXPECT_EQ(in<QPushButton>(*m_dialog, "Button_Scan")->text(), "Go");
    // No key in Test.lng, so the built-in caption stays.
    EXPECT_EQ(in<QPushButton>(*m_dialog, "Button_Cancel")->text(), "Cancel");

    // Changing the language re-translates what is open.
    ASSERT_TRUE(language.LoadLanguage(QStringLiteral("English")));
    // The same widget pointers are checked afterwards, so translation changes existing controls in
    // place.
    translateAll(language);
    EXPECT_EQ(in<QPushButton>(m_form, "Button_State_CheckNow")->text(), "Check Now");
    EXPECT_EQ(m_form.resultsTable().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Type");
    EXPECT_EQ(tree->topLevelItem(3)->text(0), "Manual Selection");
    EXPECT_EQ(info->text(), "Click “Scan” button to scan System Area.");
    EXPECT_EQ(in<QPushButton>(*m_dialog, "Button_Scan")->text(), "Scan");
}

TEST_F(TranslationTest, RunTimeMessagesComeFromTheLoadedLanguage)
{
    TLanguage language(QLatin1String(TLanguage::kPrefix), m_languages.path());
    ASSERT_TRUE(language.LoadLanguage(QStringLiteral("Test")));
    m_form.setLanguage(&language);
    // A key found in [ORVEL_M] wins over the default, and LeaveReport, absent from Test.lng, falls
    // back to the default.
    EXPECT_EQ(m_form.texts().text("StopAndLeave", QStringLiteral("default")), "Really stop?");
    EXPECT_EQ(m_form.texts().text("LeaveReport", QStringLiteral("default")), "default");
}

// Every text the English file gives has a German one, in the same section.
TEST(LanguageFilesTest, GermanCoversEveryEnglishKey)
{
    TExtIniFile english;
    TExtIniFile german;
    ASSERT_TRUE(english.loadFromFile(kLanguageDir + QStringLiteral("/English.lng")));
    ASSERT_TRUE(german.loadFromFile(kLanguageDir + QStringLiteral("/German.lng")));
    // A leading control character cannot be a real translation, so it tells a missing key apart
    // from an empty value.
    const QString missing = QStringLiteral("\x01missing");
    for (const QString& section : english.sections()) {
        ASSERT_TRUE(german.sectionExists(section)) << section.toStdString();
        for (const QString& key : english.readSection(section)) {
            const QString text = german.readString(section, key, missing);
            EXPECT_NE(text, missing) << (section + QLatin1Char('/') + key).toStdString();
            // An empty English value may stay empty in German, but a non-empty one needs real
            // German text.
            if (!english.readString(section, key, {}).isEmpty()) {
                EXPECT_FALSE(text.isEmpty()) << (section + QLatin1Char('/') + key).toStdString();
            }
        }
    }
}

// The two language files stay byte-exact: BOM, CR LF.
TEST(LanguageFilesTest, LanguageFilesAreUtf8WithByteOrderMarkAndCrLf)
{
    // Every .lng file in the folder is checked, so a newly added language file is held to the same
    // rules.
    for (const QString& name : QDir(kLanguageDir).entryList({QStringLiteral("*.lng")})) {
        SCOPED_TRACE(name.toStdString());
        QFile file(kLanguageDir + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        // Equal counts mean each LF belongs to a CR LF pair: "a\r\nb\n" gives 2 LF against 1 CR LF
        // and fails.
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    }
}

} // namespace
