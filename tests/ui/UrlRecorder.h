#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace veridon::test {

// Takes the desktop's part for one URL scheme while it lives: what the
// program asks to open is kept, nothing is started.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    explicit UrlRecorder(const QString& scheme) : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    const QList<QUrl>& urls() const { return m_urls; }

public Q_SLOTS:
    void open(const QUrl& url) { m_urls.append(url); }

private:
    QString m_scheme;
    QList<QUrl> m_urls;
};

} // namespace veridon::test
