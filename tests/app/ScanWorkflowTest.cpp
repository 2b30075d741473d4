// The shared scan workflow over the demo environment: a custom scan with the
// ignore list applied at its end, then removal into the quarantine and its log.
#include "app/ScanWorkflow.h"

#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "platform/Environment.h"
#include "support/DemoPrefixBuilder.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace veridon {
namespace {

class Observer : public ScanObserver
{
public:
    ResultsModel model;
    std::vector<std::pair<int, int>> commands;

    ResultsModel& results() override { return model; }
    void beginRun(const QStringList& whiteList) override { model.beginRun(whiteList); }
    void resetProgress() override {}
    void showArea(const QString&) override {}
    void showObject(const QString&, std::int64_t, std::int64_t) override {}
    void setProgress(int, int) override {}
    bool addDetection(const TDetectionRecord& record, std::int64_t) override
    {
        return model.add(record);
    }
    void postCommand(int code, int param) override { commands.emplace_back(code, param); }
    void setStatus(const QString&) override {}
    void setCaption(std::size_t row, const QString& caption) override
    {
        model.rows()[row].caption = caption;
    }
    void setImageIndex(std::size_t row, int imageIndex) override
    {
        model.rows()[row].imageIndex = imageIndex;
    }
};

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The demo environment with the built definitions in a program folder of its
// own, and a workflow over it.
class ScanWorkflowDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        demo.build(readText(QStringLiteral(VERIDON_DEMO_DESCRIPTION)));
        for (const char* archive : {"/Core.def", "/Addition.def"})
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(VERIDON_BUILT_PROGRAM_DIR) + QLatin1String(archive),
                            paths.programDir + QLatin1String(archive)));
        environment = Environment::open(prefix);
        settings = std::make_unique<TSetting>(paths, *environment);
        settings->Load();
        workflow = std::make_unique<ScanWorkflow>(*environment, paths, *settings);
    }

    // A custom scan of the demo's tools folder.
    ScanPlan toolsPlan() const
    {
        return planScan(ScanKind::Custom, environment->files(),
                        QStringLiteral("C:\\Program Files\\DemoTools\\;"));
    }

    test::TempDir dir;
    const QString prefix = dir.file(QStringLiteral("prefix"));
    test::DemoPrefixBuilder demo{prefix};
    const OwnPaths paths{dir.mkdir(QStringLiteral("program")), dir.mkdir(QStringLiteral("data"))};
    std::unique_ptr<Environment> environment;
    std::unique_ptr<TSetting> settings;
    std::unique_ptr<ScanWorkflow> workflow;
};

TEST_F(ScanWorkflowDemo, ScanDropsIgnoredRowsAndRemovalQuarantinesAndLogs)
{
    const QString ignored = QStringLiteral("C:\\Program Files\\DemoTools\\demohash.exe");
    TIgnore ignore(paths.dataDir);
    ignore.Add(TIgnore::keyOf(QStringLiteral("File"), ignored));
    Observer observer;
    const ScanOutcome scan = workflow->scan(toolsPlan(), {}, observer, &ignore);

    EXPECT_EQ(scan.failure, QString());
    EXPECT_EQ(scan.ignored, 1);
    EXPECT_EQ(scan.detections, qint64(observer.model.rows().size()) + scan.ignored);
    ASSERT_FALSE(observer.model.rows().empty());
    for (const ResultRow& row : observer.model.rows())
        EXPECT_NE(row.record.objectText, ignored);
    EXPECT_TRUE(QFileInfo::exists(demo.hostPath(ignored)));
    EXPECT_EQ(observer.commands.back(), (std::pair<int, int>{ScanCommand::kScanEnded, 0}));

    // The first row stays unticked: removal leaves it alone.
    observer.model.rows().front().checked = false;
    const QString kept = observer.model.rows().front().record.objectText;
    const RemovalSummary removal =
        workflow->remove(quarantineFolder(true, paths.programDir), observer);

    EXPECT_TRUE(removal.remaining.empty());
    EXPECT_EQ(removal.removed, qsizetype(observer.model.rows().size()) - 1);
    EXPECT_TRUE(QFileInfo::exists(demo.hostPath(kept)));
    for (const ResultRow& row : observer.model.rows()) {
        if (row.record.objectText == kept)
            continue;
        EXPECT_FALSE(QFileInfo::exists(demo.hostPath(row.record.objectText)))
            << row.record.objectText.toStdString();
        EXPECT_TRUE(row.checked); // the check marks now show what was removed
        EXPECT_TRUE(row.caption.startsWith(QStringLiteral("Quarantined - ")))
            << row.caption.toStdString();
    }
    EXPECT_TRUE(QFileInfo(removal.logPath).isFile());
    EXPECT_TRUE(removal.logPath.startsWith(paths.programDir));
    EXPECT_TRUE(QFileInfo::exists(paths.programDir + QStringLiteral("/Quarantine Zone/info.db")));
    EXPECT_EQ(observer.commands.back(), (std::pair<int, int>{ScanCommand::kRemovalEnded, 0}));
}

TEST_F(ScanWorkflowDemo, RemovalTakesNothingThatTookADetectionsPlaceSinceTheScan)
{
    Observer observer;
    workflow->scan(toolsPlan(), {}, observer, nullptr);
    ASSERT_FALSE(observer.model.rows().empty());

    // While the results wait on screen, the scanned folder becomes a link to
    // a folder of the user's holding files of the same names, and one detected
    // file is replaced by another file of its name.
    const QString tools = demo.hostPath(QStringLiteral("C:\\Program Files\\DemoTools"));
    const QString moved = dir.file(QStringLiteral("moved"));
    const QString users = dir.file(QStringLiteral("users"));
    ASSERT_TRUE(QDir().rename(tools, moved));
    ASSERT_TRUE(QDir().mkpath(users + QStringLiteral("/bin")));
    QStringList planted;
    for (const ResultRow& row : observer.model.rows()) {
        const QString relative =
            row.record.objectText.mid(QStringLiteral("C:\\Program Files\\DemoTools\\").size());
        const QString file = users + QLatin1Char('/') + QString(relative).replace(u'\\', u'/');
        QFile own(file);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly)) << file.toStdString();
        own.write("the user's");
        planted << file;
    }
    ASSERT_TRUE(QFile::link(users, tools));
    const RemovalSummary linked =
        workflow->remove(quarantineFolder(true, paths.programDir), observer);
    for (const QString& file : planted)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(linked.removed, 0);
    for (const ResultRow& row : observer.model.rows())
        EXPECT_TRUE(row.caption.startsWith(QStringLiteral("Not removed: ")))
            << row.caption.toStdString();

    // Back in place, but one file is a new one under the old name.
    ASSERT_TRUE(QFile::remove(tools));
    ASSERT_TRUE(QDir().rename(moved, tools));
    const QString replaced = demo.hostPath(observer.model.rows().front().record.objectText);
    QFile fresh(replaced + QStringLiteral(".new"));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write("a new file");
    fresh.close();
    ASSERT_EQ(std::rename(QFile::encodeName(fresh.fileName()).constData(),
                          QFile::encodeName(replaced).constData()),
              0);
    for (ResultRow& row : observer.model.rows())
        row.checked = true; // the user ticks them again
    workflow->remove(quarantineFolder(true, paths.programDir), observer);
    EXPECT_TRUE(QFileInfo::exists(replaced));
    const std::vector<ResultRow>& rows = observer.model.rows();
    EXPECT_TRUE(rows.front().caption.startsWith(QStringLiteral("Not removed: ")));
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_FALSE(QFileInfo::exists(demo.hostPath(rows[i].record.objectText)))
            << rows[i].record.objectText.toStdString();
}

TEST_F(ScanWorkflowDemo, AStopAskedForBeforeTheRunBeginsStopsIt)
{
    const ScanPlan plan = toolsPlan();

    // A front end starts the run on a thread of its own; the user's Stop and
    // Pause may come before that thread has begun.
    workflow->expectRun();
    workflow->pause();
    workflow->requestStop();
    Observer observer;
    const ScanOutcome stopped = workflow->scan(plan, {}, observer, nullptr);
    EXPECT_EQ(stopped.detections, 0);
    EXPECT_TRUE(observer.model.rows().empty());

    // Requests end with their run: the next one goes all the way.
    const ScanOutcome full = workflow->scan(plan, {}, observer, nullptr);
    EXPECT_GT(full.detections, 1);
}

} // namespace
} // namespace veridon
