#pragma once

#include "ui/OptionsPage.h"

#include <QList>

class QCheckBox;
class QLineEdit;

namespace veridon::ui {

// Page 8: the proxy the updater uses. The host, port, user name and password
// and their captions are usable only while the proxy is switched on.
class NetworkOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit NetworkOptionsPage(QWidget* parent = nullptr);

    void load(TSetting& settings) override;
    void store(TSetting& settings) const override;

private:
    void enableProxyControls(bool on);

    QCheckBox* m_enableProxy;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QList<QWidget*> m_proxyControls;
};

} // namespace veridon::ui
