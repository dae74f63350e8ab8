#include "core/ProjectContext.h"

#include "core/HostOutput.h"
#include "core/PositionDocuments.h"
#include "core/Sql.h"
#include "core/WorkingDrawingFiles.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/mainwnd.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

int maxElementNumber(const QStringList& names)
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    int largest = 99;
    bool found = false;
    for (const QString& name : names) {
        const QRegularExpressionMatch m = digits.match(name);
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).toInt();  // a run too long for 32 bits reads as 0
        largest = found ? qMax(largest, n) : n;
        found = true;
    }
    return largest;
}

QString fallbackDrawingFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/velka-drawings");
}

QString ProjectContext::drawingFolder() const
{
    if (!TempDir.isEmpty())
        return TempDir;
    const QString folder = fallbackDrawingFolder();
    QDir().mkpath(folder);
    return folder;
}

QString ProjectContext::positionDrawingPath(int positionId) const
{
    return drawingFolder() + QStringLiteral("/positionID") + QString::number(positionId) + QStringLiteral(".dwg");
}

void ProjectContext::resetEnumeratorFromPosition(const QString& table, const QString& prefix, int positionId,
                                                 ElementEnumerator& enumerator)
{
    const sql::Result r = sql::exec(Connection, QStringLiteral("SELECT element_name FROM %1 WHERE position_id=%2")
                                                    .arg(sql::identifier(Connection, table), QString::number(positionId)));
    if (!r.tuplesOk())
        return;
    QStringList names;
    for (int i = 0; i < r.rows(); ++i)
        names << r.text(i, 0);
    enumerator.prefix = prefix;
    enumerator.counter = maxElementNumber(names) + 1;
    enumerator.trailing = 3;
}

bool ProjectContext::setCurrentPosition(int id)
{
    if (id == -1) {
        PositionID = DefaultPositionID;
        FileID = DefaultFileID;
        ObjectID = SubobjectID = -1;
        PositionName.clear();
        ObjectName.clear();
        SubobjectName.clear();
        if (checkConnection()) {
            const sql::Result r = sql::exec(Connection, QStringLiteral("SELECT project_id, name FROM projects"));
            if (r.tuplesOk()) {
                ProjectID = r.rows() > 0 ? r.toInt(0, 0) : -1;
                ProjectName = r.rows() > 0 ? r.text(0, 1) : QString();
            }
            showInHostWindow();
            return ProjectID != -1;
        }
    }

    if (ProjectID == -1 && checkConnection()) {
        const sql::Result r = sql::exec(Connection, QStringLiteral("SELECT project_id FROM projects"));
        if (r.tuplesOk() && r.rows() > 0)
            ProjectID = r.toInt(0, 0);
    }
    // The previous drawing is closed as it stands: storing it is the
    // synchronisation's business.
    if (PositionID != -1)
        closeDocument(PositionDrawingPath);

    if (checkConnection()) {
        const sql::Result found = sql::exec(Connection,
            QStringLiteral("SELECT position_id,file_id FROM positions LEFT JOIN positions_files USING (position_id) "
                           "WHERE position_id=") + QString::number(id));
        // A query the server refuses changes nothing of the current position.
        if (!found.tuplesOk())
            return false;
        if (found.rows() != 1 || found.toInt(0, 0) != id)
            return false;

        PositionID = id;
        PositionDrawingPath = positionDrawingPath(id);
        bool opened;
        if (found.isNull(0, 1)) {
            FileID = -1;
            // A working copy not stored yet is the position's drawing: the
            // template replaces only a file that does not read as a drawing,
            // and that file is kept beside it.
            opened = (QFileInfo::exists(PositionDrawingPath) && openDrawingDocument(PositionDrawingPath, *this))
                     || (keepReplacedDrawing(PositionDrawingPath)
                         && createDrawingFromTemplate(PositionDrawingPath, *this));
        } else {
            FileID = found.toInt(0, 1);
            opened = fetchPositionDrawing(id) && openDrawingDocument(PositionDrawingPath, *this);
        }
        if (opened) {
            if (NcApDocument* doc = findOpenDocument(PositionDrawingPath))
                setDocumentCustomProperty(doc, QStringLiteral("position_id"), QString::number(id), *this);
        } else {
            hostPrint(QStringLiteral("\nНе удалось открыть чертеж позиции %1\n").arg(PositionDrawingPath));
        }

        const sql::Result names = sql::exec(Connection,
            QStringLiteral("select project_id, name, object_id, object , subobject_id, subobject, position_id,position  "
                           "from projects  left join objects using (project_id) left join subobjects using (object_id)  "
                           "left join positions using (subobject_id)   where position_id = %1")
                .arg(PositionID));
        if (names.tuplesOk() && names.rows() > 0) {
            ProjectID = names.toInt(0, 0);
            ProjectName = names.text(0, 1);
            ObjectID = names.toInt(0, 2);
            ObjectName = names.text(0, 3);
            SubobjectID = names.toInt(0, 4);
            SubobjectName = names.text(0, 5);
            PositionID = names.toInt(0, 6);
            PositionName = names.text(0, 7);
        }

        // The second letter of the TSS prefix is a Latin "C" (U+0043).
        resetEnumeratorFromPosition(QStringLiteral("dm_elements"), QStringLiteral("ДМ."), id, *Enumerators[DM]);
        resetEnumeratorFromPosition(QStringLiteral("ts_elements"), QStringLiteral("ТС."), id, *Enumerators[TS]);
        resetEnumeratorFromPosition(QStringLiteral("tss_elements"), QStringLiteral("ТCС."), id, *Enumerators[TSS]);
        resetEnumeratorFromPosition(QStringLiteral("rp_elements"), QStringLiteral("RP."), id, *Enumerators[RP]);
        resetEnumeratorFromPosition(QStringLiteral("ggs_elements"), QStringLiteral("ГГС."), id, *Enumerators[GGS]);
        resetEnumeratorFromPosition(QStringLiteral("tsg_elements"), QStringLiteral("ТСГ."), id, *Enumerators[TSG]);
    }

    PositionID = id;
    PositionDrawingPath = positionDrawingPath(id);
    showInHostWindow();
    return true;
}

void ProjectContext::showInHostWindow() const
{
    // File dialogs start beside the project file.
    hostSetDocumentFolder(ProjectFilePath.isEmpty() ? QString() : QFileInfo(ProjectFilePath).absolutePath());
    QWidget* window = hostMainWindow();
    if (!window)
        return;
    QString text;
    if (!ProjectName.isEmpty() || !ProjectFilePath.isEmpty()) {
        const QString project = ProjectName.isEmpty() ? QFileInfo(ProjectFilePath).completeBaseName() : ProjectName;
        text = QStringLiteral("Проект «%1»").arg(project);
        text += PositionID > 0 && !PositionName.isEmpty() ? QStringLiteral(", позиция «%1»").arg(PositionName)
                                                          : QStringLiteral(", позиция не выбрана");
    }
    window->setProperty("moduleContext", text);
}
