/*
 * Shows notices and two-button questions through the desktop notification service on the session
 * bus. When that service is unavailable, a notice falls back to the tray balloon and then to
 * standard error, and a question falls back to a dialog. A question sent as a notification keeps
 * its answer callback under the notification id until the service reports an action or a closing.
 * Whichever arrives first removes the callback, so it runs once.
 */
#include "tray/Notifier.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <cstdio>

namespace veridon::tray {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kYes = QStringLiteral("yes");
const QString kNo = QStringLiteral("no");

} // namespace

Notifier::Notifier(QSystemTrayIcon* icon, QObject* parent) : QObject(parent), m_icon(icon) {}

uint Notifier::send(const QString& title, const QString& text, const QStringList& actions,
                    bool warning)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    // The service's signals are subscribed once, on the first send that finds a bus.
    if (!m_connected) {
        bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                    SLOT(onClosed(uint, uint)));
        m_connected = true;
    }
    QDBusInterface server(kService, kPath, kService, bus);
    QVariantMap hints;
    // In the notification protocol, urgency 2 is critical and 1 is normal.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(warning ? 2 : 1)));
    // A notification with buttons is marked resident and given timeout 0, which never expires, so
    // the question stays until answered; a plain notice takes the server's default timeout of -1.
    if (!actions.isEmpty())
        hints.insert(QStringLiteral("resident"), true);
    const QDBusReply<uint> reply = server.call(
        QStringLiteral("Notify"), QStringLiteral("Teliq Veridon"), uint(0),
        QStringLiteral("security-high"), title, text, actions, hints, actions.isEmpty() ? -1 : 0);
    // 0 stands for failure here, and callers treat it as no notification shown.
    return reply.isValid() ? reply.value() : 0;
}

bool Notifier::serverOffersActions()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface server(kService, kPath, kService, bus);
    const QDBusReply<QStringList> reply = server.call(QStringLiteral("GetCapabilities"));
    // Without the "actions" capability the buttons would not appear, so the question goes to the
    // dialog instead.
    return reply.isValid() && reply.value().contains(QStringLiteral("actions"));
}

void Notifier::notify(const QString& title, const QString& text, bool warning)
{
    if (send(title, text, {}, warning) != 0)
        return;
    // The balloon is used only when an icon was given and is visible.
    if (m_icon && m_icon->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_icon->showMessage(title, text,
                            warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
        return;
    }
    // No desktop to show it: the session's log keeps it.
    std::fprintf(stderr, "ORVELtray: %s: %s\n", qPrintable(title), qPrintable(text));
}

void Notifier::ask(const QString& title, const QString& text, const QString& yes, const QString& no,
                   std::function<void(bool)> answer)
{
    if (serverOffersActions()) {
        // Actions alternate identifier and label: the labels are shown, and the identifiers "yes"
        // and "no" come back in ActionInvoked.
        const uint id = send(title, text, {kYes, yes, kNo, no}, true);
        if (id != 0) {
            m_questions.insert(id, std::move(answer));
            return;
        }
    }
    // Also reached when the service accepted no notification (id 0).
    askByDialog(title, text, yes, no, std::move(answer));
}

void Notifier::askByDialog(const QString& title, const QString& text, const QString& yes,
                           const QString& no, std::function<void(bool)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, text);
    box->setObjectName(QStringLiteral("MessageBox_Tray_Threat"));
    // The box deletes itself after closing; open() returns at once, and the answer arrives through
    // finished.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* yesButton = box->addButton(yes, QMessageBox::AcceptRole);
    yesButton->setObjectName(QStringLiteral("Button_Tray_Remove"));
    box->addButton(no, QMessageBox::RejectRole)->setObjectName(QStringLiteral("Button_Tray_Keep"));
    box->setDefaultButton(yesButton);
    connect(box, &QMessageBox::finished, this, [box, yesButton, answer = std::move(answer)] {
        // Any close other than the yes button, the Escape key included, answers false.
        answer(box->clickedButton() == yesButton);
    });
    box->open();
}

void Notifier::onActionInvoked(uint id, const QString& action)
{
    const auto question = m_questions.find(id);
    if (question == m_questions.end())
        return;
    // The callback is copied and removed before it runs, so a NotificationClosed that follows the
    // closing below finds no entry and cannot answer a second time.
    const std::function<void(bool)> answer = question.value();
    m_questions.erase(question);
    answer(action == kYes);
    // Resident notifications stay until closed.
    QDBusInterface(kService, kPath, kService, QDBusConnection::sessionBus())
        .call(QStringLiteral("CloseNotification"), id);
}

void Notifier::onClosed(uint id, uint)
{
    // Signals for other applications' notifications, or for questions already answered, find no
    // entry and are ignored.
    const auto question = m_questions.find(id);
    if (question == m_questions.end())
        return;
    const std::function<void(bool)> answer = question.value();
    m_questions.erase(question);
    // A dismissal or an expiry counts as no.
    answer(false);
}

} // namespace veridon::tray
