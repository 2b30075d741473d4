#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace veridon::test {

// Answers the next modal message box with `button` once it is shown, and
// keeps its text so the test can check which question was asked.
class MessageBoxAnswer
{
public:
    explicit MessageBoxAnswer(QMessageBox::StandardButton button) : m_button(button) { poll(); }

    bool asked() const { return m_asked; }
    const QString& text() const { return m_text; }
    const QString& title() const { return m_title; }

private:
    void poll()
    {
        // The timer belongs to m_context, so it dies with this object.
        QTimer::singleShot(10, &m_context, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                if (++m_tries < 500)
                    poll();
                return;
            }
            m_asked = true;
            m_text = box->text();
            m_title = box->windowTitle();
            box->button(m_button)->click();
        });
    }

    QObject m_context;
    QMessageBox::StandardButton m_button;
    bool m_asked = false;
    int m_tries = 0;
    QString m_text;
    QString m_title;
};

} // namespace veridon::test
