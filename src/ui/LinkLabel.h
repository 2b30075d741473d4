#pragma once

#include <QLabel>

namespace veridon::ui {

// A label that acts when clicked (the status page's links).
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    LinkLabel(const QString& name, const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace veridon::ui
