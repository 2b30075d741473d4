#pragma once

#include <QString>

namespace veridon::ui {

// WM_MAINFORM_COMMAND (WM_USER + 268) and the codes the main window acts on;
// the scan thread's own codes (0 to 3) are in engine/ScanHost.h.
namespace MainFormCommand {
constexpr int kMessage = 1292;
constexpr int kMainExit = 100;
constexpr int kReloadSettings = 101;
constexpr int kBringToFront = 103;
constexpr int kScheduledScan = 106;
constexpr int kAutomaticScan = 108;
} // namespace MainFormCommand

// The name that stands for the single-instance mutex and the main window.
extern const QString kInstanceName;
// The tray program's single-instance name, by which the window finds it.
extern const QString kTrayInstanceName;

} // namespace veridon::ui
