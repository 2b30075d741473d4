/*
 * Builds the proxy options page: a checkbox plus host, port, user name and password fields, copied
 * to and from TSetting on load and store. The four fields and their captions are enabled only
 * while the checkbox is on.
 */
#include "ui/NetworkOptionsPage.h"

#include "app/TSetting.h"
#include "ui/OptionsControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace veridon::ui {

NetworkOptionsPage::NetworkOptionsPage(QWidget* parent)
    : OptionsPage(parent), m_enableProxy(optionCheckBox("CheckBox_Update_EnableProxy",
                                                        QStringLiteral("Enable Proxy"), this)),
      m_host(optionLineEdit("Edit_Update_Host", {}, this)),
      m_port(optionLineEdit("Edit_Update_Port", QStringLiteral("8080"), this)),
      m_userName(optionLineEdit("Edit_Update_UserName", {}, this)),
      m_password(optionLineEdit("Edit_Update_Password", {}, this))
{
    setObjectName(QStringLiteral("PageTab_Update_Network"));
    m_password->setEchoMode(QLineEdit::Password);
    m_port->setMaximumWidth(90);
    auto* grid = new QGridLayout;
    // Puts a caption and its field in the next grid row and records both as proxy controls.
    const auto row = [&](const char* name, const char* caption, QLineEdit* edit) {
        QLabel* label = optionLabel(name, QLatin1String(caption), this);
        const int line = grid->rowCount();
        grid->addWidget(label, line, 0);
        grid->addWidget(edit, line, 1);
        m_proxyControls << label << edit;
    };
    row("Label_Update_Host_Caption", "Host:", m_host);
    row("Label_Update_Port_Caption", "Port:", m_port);
    row("Label_Update_UserName_Caption", "User name:", m_userName);
    row("Label_Update_Password_Caption", "Password:", m_password);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enableProxy);
    layout->addLayout(grid);
    layout->addStretch();
    // clicked fires only on user action, not on setChecked, so load enables the controls itself.
    connect(m_enableProxy, &QCheckBox::clicked, this, &NetworkOptionsPage::enableProxyControls);
    // The controls start disabled until settings are loaded or the box is ticked.
    enableProxyControls(false);
}

void NetworkOptionsPage::load(TSetting& settings)
{
    m_enableProxy->setChecked(settings.EnableProxy);
    enableProxyControls(settings.EnableProxy);
    m_host->setText(settings.Host);
    m_port->setText(settings.Port);
    m_userName->setText(settings.UserName);
    m_password->setText(settings.PW);
}

void NetworkOptionsPage::store(TSetting& settings) const
{
    // Fields are stored as shown, even while disabled, and the port text is not checked.
    settings.EnableProxy = m_enableProxy->isChecked();
    settings.Host = m_host->text();
    settings.Port = m_port->text();
    settings.UserName = m_userName->text();
    settings.PW = m_password->text();
}

void NetworkOptionsPage::enableProxyControls(bool on)
{
    for (QWidget* control : m_proxyControls)
        control->setEnabled(on);
}

} // namespace veridon::ui
