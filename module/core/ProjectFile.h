#pragma once

#include "core/EnumeratorSettings.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <array>

class ProjectContext;

// The values of a project file (.velka), as written and as read.
struct ProjectFileData
{
    QString projectName, projectCode, projectOwner, projectLocation;
    QString fileName, workDir, tempDir, templateDir;
    int sqlType = 0;
    QString sqlHost, sqlPort, sqlDatabase, sqlUser, sqlPass;
    // The connection's TLS mode and root certificate file; empty: libpq's defaults.
    QString sslMode, sslRootCert;
    int positionId = -1;
    int baseCycleId = -1;
    int currentCycleId = -1;
    int temperatureColormapId = -3;
    int dynamicTemperatureColormapId = -3;
    int deformationColormapId = -2;
    QString currentExportPath;
    // In the order of ProjectContext::Family: DM, TS, RP, TSS, GGS, TSG, IGS.
    std::array<EnumeratorSettings, 7> enumerators;
    QMap<QString, QString> stateFilter;  // state id -> description
    // Sections missing from a file that was read ("Meta", "Path"...).
    QStringList missingSections;
};

namespace projectfile {

// Project files are UTF-8, and so is every later local 8-bit conversion of
// the process once a project file has been read, written or chosen.
void useUtf8Locale();

// The save dialog of project files ("Файл проекта", "*.velka"), starting at
// the current path; an empty text when cancelled.
QString askSavePath(const QString& current);

// The values of a context as they go into its file. The password is left out:
// it belongs to the password file. Folders in or below the file's own folder
// are written relative to it.
ProjectFileData fromContext(const ProjectContext& ctx);

// The file's text: UTF-8 XML without a declaration, CR LF line ends, each
// level indented by one blank.
QByteArray write(const ProjectFileData& data);

// Parses a file's text; false when it is not XML. Missing values take the
// fallbacks of the context (its default connection values and enumerators).
// A password found in the file (older files carry one, Base64 of its UTF-8
// bytes) is decoded.
bool read(const QByteArray& text, const ProjectContext& defaults, ProjectFileData* data);

} // namespace projectfile
