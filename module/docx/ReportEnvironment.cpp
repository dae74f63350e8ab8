/*
 * Holds the callbacks through which report code gets the templates folder and project data and
 * prints messages. Each getter asks its provider anew, so a replaced provider takes effect at the
 * next call.
 */
#include "docx/ReportEnvironment.h"

#include <QDebug>

namespace ReportEnvironment {

namespace {

std::function<QString()>& folderProvider()
{
    // A static inside the function is built at first use, so a provider can be installed even
    // during static initialisation.
    static std::function<QString()> provider;
    return provider;
}

std::function<ReportProjectInfo()>& infoProvider()
{
    static std::function<ReportProjectInfo()> provider;
    return provider;
}

std::function<void(const QString&)>& printer()
{
    static std::function<void(const QString&)> p;
    return p;
}

} // namespace

void setTemplateFolderProvider(std::function<QString()> provider)
{
    folderProvider() = std::move(provider);
}

QString templateFolder()
{
    // Calling an empty std::function throws, hence the test.
    return folderProvider() ? folderProvider()() : QString();
}

void setProjectInfoProvider(std::function<ReportProjectInfo()> provider)
{
    infoProvider() = std::move(provider);
}

ReportProjectInfo projectInfo()
{
    return infoProvider() ? infoProvider()() : ReportProjectInfo();
}

void setPrinter(std::function<void(const QString&)> p)
{
    printer() = std::move(p);
}

void print(const QString& text)
{
    if (printer())
        printer()(text);
    else
        qInfo().noquote() << text;
}

} // namespace ReportEnvironment
