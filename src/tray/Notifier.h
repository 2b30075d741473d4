#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QSystemTrayIcon;

namespace veridon::tray {

// The desktop's notifications (org.freedesktop.Notifications, which tray
// hosts and desktops serve), with the tray icon's balloon as the fallback.
// A question carries two buttons; where the desktop offers no buttons on
// notifications, a small dialog asks instead.
class Notifier : public QObject
{
    Q_OBJECT
public:
    // `icon` may be null (no tray host).
    Notifier(QSystemTrayIcon* icon, QObject* parent = nullptr);

    void notify(const QString& title, const QString& text, bool warning);
    // `answer` runs once with true for `yes`, false for `no` or a dismissal.
    void ask(const QString& title, const QString& text, const QString& yes, const QString& no,
             std::function<void(bool)> answer);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    bool serverOffersActions();
    uint send(const QString& title, const QString& text, const QStringList& actions, bool warning);
    void askByDialog(const QString& title, const QString& text, const QString& yes,
                     const QString& no, std::function<void(bool)> answer);

    QSystemTrayIcon* m_icon;
    bool m_connected = false;
    QHash<uint, std::function<void(bool)>> m_questions;
};

} // namespace veridon::tray
