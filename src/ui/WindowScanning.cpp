/*
 * Builds the scanning parts in member order: the workflow over the environment and settings, the
 * worker over that workflow, then the flow and results actions, which share the worker, the
 * settings and the ignore list.
 */
#include "ui/WindowScanning.h"

#include "platform/Environment.h"

namespace veridon::ui {

WindowScanning::WindowScanning(TISMainForm& window, TSelectVolumeForm& targetDialog,
                               Environment& environment, const OwnPaths& paths, TSetting& settings,
                               TIgnore* ignore)
    : m_settings(settings), m_workflow(environment, paths, settings), m_worker(m_workflow, window),
      m_flow(window, m_worker, environment.files(), targetDialog, m_settings, ignore,
             environment.system()),
      m_actions(window, m_worker, environment, paths, m_settings, ignore)
{
}

} // namespace veridon::ui
