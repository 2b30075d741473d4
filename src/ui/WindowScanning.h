#pragma once

#include "app/ScanWorkflow.h"
#include "app/TSetting.h"
#include "ui/ResultsActions.h"
#include "ui/ScanFlow.h"
#include "ui/ScanWorker.h"

namespace veridon::ui {

class TISMainForm;
class TSelectVolumeForm;

// The scanning side of a main window over one workflow: the scan thread slot,
// the scan flow and the results page's actions, built and connected together.
// It lives no longer than the window, the environment and the ignore list.
class WindowScanning
{
public:
    WindowScanning(TISMainForm& window, TSelectVolumeForm& targetDialog, Environment& environment,
                   const OwnPaths& paths, TSetting& settings, TIgnore* ignore);

    TSetting& settings() { return m_settings; }
    ScanWorkflow& workflow() { return m_workflow; }
    ScanWorker& worker() { return m_worker; }
    ScanFlow& flow() { return m_flow; }
    ResultsActions& actions() { return m_actions; }

private:
    TSetting& m_settings;
    ScanWorkflow m_workflow;
    ScanWorker m_worker;
    ScanFlow m_flow;
    ResultsActions m_actions;
};

} // namespace veridon::ui
