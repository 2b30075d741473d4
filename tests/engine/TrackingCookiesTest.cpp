/*
 * Checks scanTrackingCookies against a cookie container index written into the environment's
 * Cookies shell folder. The sites are named by the lines of TrackingCookie.db in both the core and
 * the addition definition tables. Each test writes the index and cookie files, sets the table
 * lines, runs the area through an AreaHarness, and inspects the result rows and the scanned-object
 * count.
 */
#include "engine/areas/TrackingCookies.h"

#include "support/AreaHarness.h"
#include "support/FixturePrefix.h"
#include "support/UrlCacheWriter.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace veridon;

namespace {

struct TrackingCookiesArea : ::testing::Test
{
    test::FixturePrefix prefix;
    test::DefinitionTables tables;
    QString cookieFolder; // Windows path

    // The standard layout is what lets the Cookies shell folder resolve in writeCookies.
    void SetUp() override { prefix.addStandardLayout(); }

    // Writes the cookie container's index with these records into the
    // environment's own cookie folder.
    void writeCookies(const std::vector<test::CacheRecordPlan>& records)
    {
        // This environment is opened only to find the cookie folder and its host path. run() opens
        // another one over the same prefix.
        auto environment = prefix.open();
        cookieFolder = environment->shellFolders().specialFolder(Csidl::Cookies);
        ASSERT_FALSE(cookieFolder.isEmpty());
        const QString host = environment->files().toHostPath(cookieFolder);
        QDir().mkpath(host);
        test::CacheIndexPlan plan;
        plan.records = records;
        QFile index(host + QStringLiteral("/index.dat"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write(test::writeCacheIndex(plan).bytes);
        // Every cookie file gets the same single cookie, so what separates the records is only
        // each record's URL and file name.
        for (const test::CacheRecordPlan& record : records) {
            QFile cookie(host + QLatin1Char('/') + record.fileName);
            ASSERT_TRUE(cookie.open(QIODevice::WriteOnly));
            cookie.write(test::cookieFile({{"id", "1", "example/"}}));
        }
    }

    // riskLevel 2 and cookieRiskLevel 1 differ, so a row with risk 1 shows that the cookie level
    // was applied. scanned is optional.
    std::vector<ResultRow> run(std::int64_t* scanned = nullptr)
    {
        auto environment = prefix.open();
        ScanOptions options;
        options.riskLevel = 2;
        options.cookieRiskLevel = 1;
        test::AreaHarness harness(*environment, tables, options);
        scanTrackingCookies(harness.session());
        if (scanned)
            *scanned = harness.session().objectsScanned();
        return harness.host.results.rows();
    }
};

TEST_F(TrackingCookiesArea, ReportsCookiesOfListedSitesWithTheCookieRiskLevel)
{
    // "tracker.example=" matches ads.TRACKER.example regardless of case. "counter.example=x=y"
    // still names counter.example despite a second "=". "nothing.example=1" matches no record.
    writeCookies({{"Cookie:ann@ads.TRACKER.example/", "ANN@TRACKER[1].txt"},
                  {"Cookie:ann@www.clean.example/", "ANN@CLEAN[1].txt"},
                  {"Cookie:ann@tracker.example/", "ANN@UPPER[1].TXT"},
                  {"Cookie:ann@counter.example/", "ANN@COUNTER[1].txt"}});
    tables.setCore(QStringLiteral("TrackingCookie.db"),
                   {QStringLiteral("nothing.example=1"), QStringLiteral("tracker.example=")});
    // A line without "=" names no site, even one that occurs in every address.
    tables.setAddition(QStringLiteral("TrackingCookie.db"),
                       {QStringLiteral("Cookie"), QStringLiteral("counter.example=x=y")});

    // The expected ids fit the position of the matching line across the core lines and then the
    // addition lines: tracker.example is second and counter.example is fourth. All four records
    // count as scanned, not only the two reported.
    std::int64_t scanned = 0;
    const std::vector<ResultRow> rows = run(&scanned);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].record.threatName, QStringLiteral("Tracking Cookies"));
    EXPECT_EQ(rows[0].record.typeText, QStringLiteral("Cookies"));
    EXPECT_EQ(rows[0].record.objectText, cookieFolder + QStringLiteral("\\ANN@TRACKER[1].txt"));
    EXPECT_EQ(rows[0].record.extraText, QString());
    EXPECT_EQ(rows[0].record.idCode, QStringLiteral("7-2"));
    EXPECT_EQ(rows[0].record.riskLevel, 1);
    EXPECT_EQ(rows[1].record.objectText, cookieFolder + QStringLiteral("\\ANN@COUNTER[1].txt"));
    EXPECT_EQ(rows[1].record.idCode, QStringLiteral("7-4"));
    EXPECT_EQ(scanned, 4);
}

TEST_F(TrackingCookiesArea, OneCookieOfTwoSitesKeepsItsFirstRow)
{
    // The one address matches both "ads." and "tracker.example". Only one row is made, carrying
    // the first line's id, 7-1.
    writeCookies({{"Cookie:ann@ads.tracker.example/", "ANN@ADS[1].txt"}});
    tables.setCore(QStringLiteral("TrackingCookie.db"),
                   {QStringLiteral("ads.=1"), QStringLiteral("tracker.example=1")});
    const std::vector<ResultRow> rows = run();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].record.idCode, QStringLiteral("7-1"));
}

} // namespace
