#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

namespace veridon {
class Environment;
class TDataState;
} // namespace veridon

namespace veridon::ui {

class CompanionPrograms;
class ScanFlow;
class TISMainForm;

// The main window's side of the block it shares with the tray program, the
// updater and the context-menu entry: the notices of its start, the watches
// on what the others write, the scan notices, and the exit. Watch callbacks
// reach the window on its own thread.
class SharedStateLink : public QObject
{
    Q_OBJECT
public:
    // Opens the block `objectName` (without it the window goes on alone),
    // clears a "tray_exit" left over from an earlier run, tells the tray
    // program "main_run", sets `orvel_running` and registers the watches.
    // `environment` resolves the paths of context-menu scans; window and
    // environment outlive the link.
    SharedStateLink(TISMainForm& window, const Environment& environment, const QString& objectName);
    // `orvel_running` is cleared however the program ends.
    ~SharedStateLink() override;

    TDataState& state() { return *m_state; }

    // The tray program runs, or is started with "RunByMainForm"; one that runs
    // already is told "setting_changed".
    void ensureTrayProgramRuns(const CompanionPrograms& companions);
    // `orvel_scanning` and "begin_scan" / "end_scan" follow the scan flow.
    void follow(ScanFlow& flow);
    // A command to the tray program (`maintotray_inform`).
    void tellTray(const QString& notice);

private:
    void exitProgram(const QString& command);
    void setRunning(bool running);

    // Five polls of the tray program's watcher.
    static constexpr qint64 kNoticeSpacingMs = 25;

    TISMainForm& m_window;
    const Environment& m_environment;
    bool m_running = false;
    QElapsedTimer m_lastNotice;
    std::unique_ptr<TDataState> m_state; // last: its watcher stops first
};

} // namespace veridon::ui
