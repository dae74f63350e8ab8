#include "hostqt/hostopenurl.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>

namespace {

struct OpenedUrls {
    QStringList urls;
    QString file;
    bool recordOnly = false;
    bool refused = false;
};

OpenedUrls& state()
{
    static OpenedUrls s;
    return s;
}

bool startsNothing()
{
    return state().recordOnly || QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal");
}

} // namespace

bool hostOpenUrl(const QUrl& url)
{
    const QString text = url.toString();
    state().urls.append(text);
    if (!state().file.isEmpty()) {
        QFile out(state().file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            out.write(text.toUtf8() + '\n');
    }
    if (state().refused)
        return false;
    return startsNothing() || QDesktopServices::openUrl(url);
}

QStringList hostOpenedUrls()
{
    return state().urls;
}

void clearHostOpenedUrls()
{
    state().urls.clear();
}

void setHostOpenedUrlsFile(const QString& path)
{
    state().file = path;
}

void setHostOpenUrlRecordOnly(bool recordOnly)
{
    state().recordOnly = recordOnly;
}

void setHostOpenUrlRefused(bool refused)
{
    state().refused = refused;
}
