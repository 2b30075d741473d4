#pragma once

#include <QWidget>

namespace veridon::ui {

// The Method sub-page of the scan page: the Smart, Full and Custom scan tiles
// and the schedule line.
class ScanMethodView : public QWidget
{
    Q_OBJECT
public:
    // Scan kinds the tiles start.
    static constexpr int kSmart = 0;
    static constexpr int kFull = 1;
    static constexpr int kCustom = 2;

    explicit ScanMethodView(QWidget* parent = nullptr);

Q_SIGNALS:
    void scanRequested(int kind);
    void scheduleSettingRequested();
};

} // namespace veridon::ui
