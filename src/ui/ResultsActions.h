#pragma once

#include <QObject>
#include <QString>

namespace veridon {
class Environment;
class TIgnore;
class TSetting;
struct OwnPaths;
} // namespace veridon

namespace veridon::ui {

class ScanWorker;
class TISMainForm;

// The actions of the results page: removal of the checked rows and its end,
// Add to Ignore, Save Report, Go to Entry and the two web pages.
class ResultsActions : public QObject
{
    Q_OBJECT
public:
    // The maker's pages; More Information gets the threat name as "s".
    static const QString kFalsePositiveUrl;
    static const QString kThreatInformationUrl;

    ResultsActions(TISMainForm& window, ScanWorker& worker, Environment& environment,
                   const OwnPaths& paths, TSetting& settings, TIgnore* ignore);

    void remove();
    void addToIgnore(int row);
    // Asks for a file, writes the report there and opens it.
    void saveReport();
    void goToEntry(int row);
    void reportFalsePositive();
    void moreInformation(int row);

Q_SIGNALS:
    // The removal end changed the quarantine: the settings recount it, save
    // and refresh the status page here.
    void statisticsChanged();

private:
    void removalEnded();

    TISMainForm& m_window;
    ScanWorker& m_worker;
    Environment& m_environment;
    const OwnPaths& m_paths;
    TSetting& m_settings;
    TIgnore* m_ignore;
};

// The save dialog of Save Report: proposed name "Teliq Veridon Report", the
// filter "*.log", default extension log, a question before overwriting. The
// chosen host path, or empty when cancelled.
QString chooseReportPath(QWidget* owner);

} // namespace veridon::ui
