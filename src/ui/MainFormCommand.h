#pragma once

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

} // namespace veridon::ui
