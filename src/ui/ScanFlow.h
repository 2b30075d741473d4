#pragma once

#include "app/ScanPlan.h"
#include "ui/ElapsedClock.h"

#include <QElapsedTimer>
#include <QObject>

class QTimer;

namespace veridon {
class FileSystem;
class SystemFigures;
class TIgnore;
class TSetting;
} // namespace veridon

namespace veridon::ui {

class ScanWorker;
class TISMainForm;
class TSelectVolumeForm;

// The scan flow of the main window: starting a scan of each kind, Pause,
// Resume and Stop, the elapsed time, the scan end with the ignore list, and
// the automatic scan when the computer is idle. It keeps the window's scan
// kind and works the window's scan state.
class ScanFlow : public QObject
{
    Q_OBJECT
public:
    ScanFlow(TISMainForm& window, ScanWorker& worker, const FileSystem& files,
             TSelectVolumeForm& targetDialog, TSetting& settings, const TIgnore* ignore,
             SystemFigures& system);

    // A scan of `kind`; `path` is the target of a separate scan. A custom scan
    // asks for its targets first; a cancelled dialog starts nothing.
    void start(ScanKind kind, const QString& path = {});
    void pause();
    void resume();
    void stop();
    ScanKind kind() const { return m_kind; }
    // The program was started by the task scheduler: the window comes up at
    // the end of the scan.
    void setStartedBySchedule(bool on) { m_startedBySchedule = on; }

    // One tick of the auto-scan timer (every 3 s).
    void autoScanTick();

Q_SIGNALS:
    // The statistics changed (scan start, scan end): the settings are saved
    // and the status page refreshed here.
    void statisticsChanged();
    // orvel_scanning and the notice for the tray program ("begin_scan", "end_scan").
    void scanningChanged(bool scanning);
    void trayNotice(const QString& notice);

private:
    void scanEnded();
    void elapsedTick();
    void setRunning(bool running);
    quint32 tickCount() const;

    TISMainForm& m_window;
    ScanWorker& m_worker;
    const FileSystem& m_files;
    TSelectVolumeForm& m_targetDialog;
    TSetting& m_settings;
    const TIgnore* m_ignore;
    SystemFigures& m_system;
    ScanKind m_kind = ScanKind::Smart;
    bool m_startedBySchedule = false;
    QElapsedTimer m_ticks;
    ElapsedClock m_clock;
    QTimer* m_elapsedTimer;
    QTimer* m_autoScanTimer;
};

} // namespace veridon::ui
