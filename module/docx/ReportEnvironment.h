#pragma once

#include <QString>

#include <functional>

// What the report templates read from the project context, taken through
// providers so that this folder does not depend on the module core. The core
// installs the providers at load; tests install their own.
struct ReportProjectInfo
{
    QString projectName;
    QString projectCode;
    QString projectOwner;
    QString projectLocation;
    QString objectName;
    QString subobjectName;
    QString positionName;
    int positionId = -1;
};

namespace ReportEnvironment {

// The templates folder, read at each use; empty until a provider is set.
void setTemplateFolderProvider(std::function<QString()> provider);
QString templateFolder();

// The current project and position, read when a report template is built.
void setProjectInfoProvider(std::function<ReportProjectInfo()> provider);
ReportProjectInfo projectInfo();

// A message for the host's command line, printed verbatim without a line
// break; the debug output until a printer is set.
void setPrinter(std::function<void(const QString&)> printer);
void print(const QString& text);

} // namespace ReportEnvironment
