#include "core/ProjectContext.h"
#include "core/ServerRefusal.h"

#include "core/HostOutput.h"
#include "core/PositionDocuments.h"
#include "core/UnsavedPositionDrawing.h"
#include "core/PositionDrawingHold.h"
#include "core/ReadOnlyNotice.h"
#include "core/ReplacedDrawings.h"
#include "core/StoredDrawingQuestions.h"
#include "core/StoredPositionDrawing.h"
#include "core/Sql.h"
#include "core/WorkingDrawingFiles.h"
#include "core/RowVersion.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/mainwnd.h"

#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/NcDbDatabase.h"
#include "nrxdbgate/NcDbFileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The first run of ASCII digits in a name's UTF-8 bytes (where they never stand
// inside another character) as a number, 0 when it is too long for 32 bits;
// -1 when the name holds no digit.
int firstNumber(const char* name, int length)
{
    const char* const end = name + length;
    const char* digit = std::find_if(name, end, isDigit);
    if (digit == end)
        return -1;
    qint64 n = 0;
    for (; digit != end && isDigit(*digit); ++digit) {
        n = n * 10 + (*digit - '0');
        if (n > std::numeric_limits<int>::max())
            return 0;
    }
    return int(n);
}

// The largest first number of the names, 99 when none holds a digit.
class LargestNumber
{
public:
    void add(const char* name, int length)
    {
        const int n = firstNumber(name, length);
        if (n >= 0)
            m_largest = m_found ? std::max(m_largest, n) : n;
        m_found = m_found || n >= 0;
    }
    int largest() const { return m_largest; }

private:
    int m_largest = 99;
    bool m_found = false;
};

} // namespace

int maxElementNumber(const QStringList& names)
{
    LargestNumber numbers;
    for (const QString& name : names) {
        const QByteArray utf8 = name.toUtf8();
        numbers.add(utf8.constData(), utf8.size());
    }
    return numbers.largest();
}

QString fallbackDrawingFolder(const QString& host, const QString& port, const QString& database)
{
    QString project = QStringLiteral("%1@%2_%3").arg(database, host, port);
    project.replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f/\\\\:*?\"<>|]")), QStringLiteral("_"));
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/velka-drawings/") + project;
}

QString ProjectContext::drawingFolder() const
{
    if (!TempDir.isEmpty())
        return TempDir;
    const QString folder = fallbackDrawingFolder(SQLHost, SQLPort, SQLDatabase);
    QDir().mkpath(folder);
    return folder;
}

QString ProjectContext::sharedDrawingPath(int positionId) const
{
    return drawingFolder() + QStringLiteral("/positionID") + QString::number(positionId) + QStringLiteral(".dwg");
}

QString ProjectContext::positionDrawingPath(int positionId) const
{
    if (positionId == PositionID && positionId != -1 && !PositionDrawingPath.isEmpty())
        return PositionDrawingPath;
    return sharedDrawingPath(positionId);
}

RowsRead<ReadDone> ProjectContext::resetEnumeratorFromPosition(const QString& table, const QString& prefix,
                                                               int positionId, EnumeratorSettings& enumerator)
{
    const sql::Result r = sql::exec(Connection, QStringLiteral("SELECT element_name FROM %1 WHERE position_id=%2")
                                                    .arg(sql::identifier(Connection, table), QString::number(positionId)));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(Connection, r);
    // Read in place: a position of 100,000 marks is not copied into strings.
    LargestNumber numbers;
    for (int i = 0; i < r.rows(); ++i)
        numbers.add(PQgetvalue(r.get(), i, 0), PQgetlength(r.get(), i, 0));
    enumerator.prefix = prefix;
    enumerator.counter = numbers.largest() + 1;
    enumerator.trailing = 3;
    return ReadDone();
}

namespace {

// This host's own working copy of a position's drawing, used while another
// host holds the shared one open for writing.
QString ownDrawingCopyPath(const QString& shared)
{
    QString path = shared;
    path.chop(4);  // ".dwg"
    return path + QStringLiteral(".host%1.dwg").arg(QCoreApplication::applicationPid());
}

// Working copies of the drawing ("positionID1.host<pid>.dwg") that hosts which
// have ended left behind: work saved only there is found at the next load. Each
// is named on the command line and offered; the one opened becomes the working
// drawing (the working file kept as a numbered copy) and is stored as any edited
// working drawing is. A copy that holds the drawing stored in the database
// (a host that only read it, a script run beside an open window) holds no
// work: it is removed, not offered. Nothing is offered while the working file
// is open here.
void offerOrphanedCopies(PGconn* conn, int positionId, const QString& shared, const QString& working)
{
    if (findOpenDocument(working))
        return;
    StoredDrawingDigest stored;
    const bool storedKnown = readStoredPositionDrawingDigest(conn, positionId, &stored);
    const QFileInfo info(shared);
    const QDir folder = info.dir();
    const QString own = QFileInfo(ownDrawingCopyPath(shared)).fileName();
    const QRegularExpression copyName(QStringLiteral("^%1\\.host\\d+\\.dwg$").arg(QRegularExpression::escape(info.completeBaseName())));
    for (const QFileInfo& copy : folder.entryInfoList({info.completeBaseName() + QStringLiteral(".host*.dwg")}, QDir::Files, QDir::Time)) {
        if (!copyName.match(copy.fileName()).hasMatch() || copy.fileName() == own || copy.absoluteFilePath() == working
            || !ncdbDrawingFileHolder(copy.absoluteFilePath()).isEmpty())
            continue;
        const QString path = copy.absoluteFilePath();
        if (storedKnown && copy.size() == stored.length && drawingFileDigest(path) == stored.digest
            && QFile::remove(path)) {
            hostPrint(QStringLiteral("\nКопия чертежа позиции, оставшаяся от другого сеанса программы, совпадает с "
                                     "чертежом в БД и удалена: %1\n")
                          .arg(path));
            continue;
        }
        hostPrint(QStringLiteral("\nНайдена копия чертежа позиции, оставшаяся от другого сеанса программы: %1\n").arg(path));
        if (askOrphanedDrawingCopy(path, copy.lastModified(), working, nextDrawingCopyPath(working)) != OrphanedDrawingCopy::Open) {
            hostPrint(QStringLiteral("Копия оставлена: %1\n").arg(path));
            continue;
        }
        QByteArray bytes;
        if (!readDrawingFile(path, &bytes) || !keepReplacedDrawing(working, &bytes) || !writeDrawingFile(working, bytes))
            return;
        QFile::remove(path);
        hostPrint(QStringLiteral("Копия %1 открыта как чертеж позиции %2\n").arg(path, working));
        return;
    }
}

// What becomes of the working file when a position with a stored drawing is
// made current.
enum class WorkingPlan { OpenAsIs, TakeStored, StoreWorking, Cancel };

WorkingPlan planWorkingDrawing(const QString& path, const QByteArray& stored)
{
    if (!QFileInfo::exists(path))
        return WorkingPlan::TakeStored;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return WorkingPlan::TakeStored;  // refused there, with the reason, and nothing is replaced
    // The usual case, the file as stored, is found without a second copy of the drawing.
    if (fileHoldsBytes(file, stored))
        return WorkingPlan::OpenAsIs;
    file.seek(0);
    const QByteArray work = file.readAll();
    // A file as it was last fetched or stored holds nothing the database lacks
    // (it is still kept as a numbered copy when replaced).
    if (work.isEmpty() || recordedDrawingDigest(path) == drawingDigest(work))
        return WorkingPlan::TakeStored;
    switch (askEditedWorkingDrawing(path, nextDrawingCopyPath(path))) {
    case EditedWorkingDrawing::StoreWorking:
        return WorkingPlan::StoreWorking;
    case EditedWorkingDrawing::TakeStored:
        return WorkingPlan::TakeStored;
    case EditedWorkingDrawing::Cancel:
        break;
    }
    return WorkingPlan::Cancel;
}

// The digest of the working file when it holds the stored drawing, known
// without fetching the drawing: the file has the length and digest the
// database keeps beside it. Empty otherwise, and when the database keeps none.
QString digestOfFileHoldingStored(PGconn* conn, int positionId, const QString& path)
{
    StoredDrawingDigest stored;
    if (!readStoredPositionDrawingDigest(conn, positionId, &stored) || QFileInfo(path).size() != stored.length)
        return QString();
    // A file not written since it was last taken from or stored in the database
    // is not read again.
    const QString unchanged = unchangedDrawingFileDigest(path);
    const QString digest = unchanged.isEmpty() ? drawingFileDigest(path) : unchanged;
    return digest == stored.digest ? digest : QString();
}

// A new drawing of the position from the template. It keeps the newest
// version of the position's rows as they are now: a block without a version
// of its own writes its row only while the row is not later than that. It
// holds no element yet, so no row of the position is offered for deletion
// from it until it has held the row's block.
bool createPositionDrawing(const QString& path, const ProjectContext& ctx)
{
    if (!newDrawingFromTemplate(ctx))
        return false;
    NcApDocument* doc = ncDocManagerPtr()->curDocument();
    setDrawingRowsVersion(doc, newestPositionRowVersion(ctx.Connection, ctx.PositionID));
    return doc->database()->saveAs(path.toStdWString().c_str()) == Nc::eOk;
}

} // namespace

bool ProjectContext::setCurrentPosition(int id)
{
    if (id == -1) {
        PositionID = DefaultPositionID;
        FileID = DefaultFileID;
        FileDigest.clear();
        PositionDrawingOpen = false;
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

    // The previous drawing is closed below: its unsaved edits are asked about
    // before anything else.
    if (!settleUnsavedPositionDrawing(*this)) {
        hostPrint(QStringLiteral("\nТекущая позиция не изменена.\n"));
        return false;
    }

    if (ProjectID == -1 && checkConnection()) {
        const sql::Result r = sql::exec(Connection, QStringLiteral("SELECT project_id FROM projects"));
        if (r.tuplesOk() && r.rows() > 0)
            ProjectID = r.toInt(0, 0);
    }

    if (!checkConnection()) {
        // The previous drawing is closed as it stands: storing it is the
        // synchronisation's business.
        if (PositionID != -1)
            closeDocument(PositionDrawingPath);
        PositionID = id;
        PositionDrawingPath = sharedDrawingPath(id);
        PositionDrawingOpen = false;
        PositionDrawingReadOnly = false;
        return true;
    }

    // Everything that can refuse the switch is asked and read before the
    // previous drawing is closed, so that a refused switch changes nothing.
    const sql::Result found = sql::exec(Connection,
        QStringLiteral("SELECT position_id,file_id FROM positions LEFT JOIN positions_files USING (position_id) "
                       "WHERE position_id=") + QString::number(id));
    if (!found.tuplesOk()) {
        hostPrint(QStringLiteral("\nПозиция ID=%1 не сделана текущей: %2\n").arg(id).arg(serverRefusal(Connection, found).words));
        return false;
    }
    if (found.rows() == 0 || found.toInt(0, 0) != id) {
        hostPrint(QStringLiteral("\nПозиция ID=%1 не найдена в базе данных проекта\n").arg(id));
        return false;
    }
    if (found.rows() > 1) {
        hostPrint(QStringLiteral("\nПозиция ID=%1 не сделана текущей: в базе данных у нее %2 сохраненных чертежа. "
                                 "Загрузите проект администратором сервера: база данных будет "
                                 "обновлена, и у позиции останется один чертеж.\n")
                      .arg(id)
                      .arg(found.rows()));
        return false;
    }

    const QString shared = sharedDrawingPath(id);
    const QString holder = ncdbDrawingFileHolder(shared);
    // The drawing this host has open already is its own, whoever else reads it.
    const bool ownedHere = findOpenDocument(shared) != nullptr;
    const QString path = holder.isEmpty() || ownedHere ? shared : ownDrawingCopyPath(shared);
    offerOrphanedCopies(Connection, id, shared, path);
    // Nobody else writes this file now, nor does this host: what a killed save left goes.
    if (!ownedHere)
        removeInterruptedSavePieces(path);

    // The first host that opens the position's drawing for writing holds it;
    // every other opens it read-only. Nobody waits for the hold, and it is
    // taken once the questions are answered.
    DrawingHolder writer;
    const RowsRead<DrawingHold> holderRead = positionDrawingHolder(Connection, id, &writer);
    bool readOnly = !holderRead || *holderRead == DrawingHold::HeldElsewhere;

    const bool hasStored = !found.isNull(0, 1);
    QByteArray stored;
    bool storedRead = false;
    WorkingPlan plan = WorkingPlan::OpenAsIs;
    // The usual case, a working file that holds the stored drawing, is opened
    // as it is, the drawing not fetched at all.
    const QString heldDigest = hasStored ? digestOfFileHoldingStored(Connection, id, path) : QString();
    if (hasStored && heldDigest.isEmpty()) {
        QString error;
        if (!readStoredPositionDrawing(Connection, id, &stored, &storedRead, nullptr, &error)) {
            hostPrint(QStringLiteral("\nПозиция ID=%1 не сделана текущей: %2\n").arg(id).arg(error));
            return false;
        }
        // Read-only, the stored drawing is opened: the working file, when it
        // holds anything else, is kept as a numbered copy first.
        if (storedRead)
            plan = readOnly ? WorkingPlan::TakeStored : planWorkingDrawing(path, stored);
        if (plan == WorkingPlan::Cancel) {
            hostPrint(QStringLiteral("\nТекущая позиция не изменена.\n"));
            return false;
        }
    }
    HoldingSession holding;
    // Who holds the drawing could not be read (its hold's table or row kept
    // beyond the bound, the server failing): it may be another's, so it is
    // not taken and the drawing opens read-only, said why, as when the hold
    // itself is refused.
    QString holdRefused = holderRead ? QString() : holderRead.why();
    const DrawingHold hold = !holderRead ? DrawingHold::Unavailable
                             : readOnly  ? DrawingHold::HeldElsewhere
                                         : takePositionDrawingHold(Connection, id, &writer, &holdRefused, &holding);
    // A database that keeps holds refused this one (a wait for the position
    // beyond its bound, the server failing): without a hold the drawing is
    // not this host's to write, and the user is told why and whom it waited for.
    const bool holdRefusedHere =
        !holderRead || (hold == DrawingHold::Unavailable && positionDrawingHoldsKept(Connection));
    if (holdRefusedHere) {
        readOnly = true;
        if (storedRead)
            plan = WorkingPlan::TakeStored;
    }
    if (hold == DrawingHold::HeldElsewhere && !readOnly) {
        // Taken by another host meanwhile: the working file, edited or not,
        // is kept as a numbered copy when the stored drawing replaces it.
        readOnly = true;
        if (storedRead)
            plan = WorkingPlan::TakeStored;
    }

    // The previous drawing is closed as it stands: storing it is the
    // synchronisation's business. Its hold goes with it.
    if (PositionID != -1)
        closeDocument(PositionDrawingPath);
    QString unreleased;
    if (HeldPositionID != -1 && HeldPositionID != id
        && !releasePositionDrawingHold(Connection, HeldPositionID, &unreleased))
        hostPrint(unreleasedHoldText(HeldPositionID, unreleased));
    HeldPositionID = hold == DrawingHold::Held ? id : -1;
    HeldSession = holding;
    closeDocument(path);

    PositionID = id;
    PositionDrawingPath = path;
    PositionDrawingReadOnly = readOnly;
    if (path != shared)
        hostPrint(QStringLiteral("\nЧертеж позиции %1 открыт для записи (%2); эта программа работает с собственной "
                                 "копией %3\n")
                      .arg(shared, holder, path));
    bool opened;
    FileDigest.clear();
    if (!hasStored) {
        FileID = -1;
        // A working copy not stored yet is the position's drawing: the
        // template replaces only a file that does not read as a drawing,
        // and that file is kept beside it. A file once taken from or stored in
        // a database that keeps no drawing of the position is another
        // project's (one removed from this folder): its blocks would write
        // over this project's rows, so it is kept aside the same way.
        const bool otherProjects = QFileInfo::exists(path) && !recordedDrawingDigest(path).isEmpty();
        if (otherProjects) {
            hostPrint(QStringLiteral("\nЧертеж %1 взят из базы данных другого проекта: у позиции ID=%2 в базе данных "
                                     "проекта чертежа нет, ей создан новый чертеж\n")
                          .arg(path)
                          .arg(id));
            recordDrawingDigest(path, QString());
        }
        opened = (QFileInfo::exists(path) && !otherProjects && openDrawingDocument(path, *this, readOnly))
                 || (keepReplacedDrawing(path) && createPositionDrawing(path, *this)
                     && (!readOnly || (closeDocument(path) && openDrawingDocument(path, *this, true))));
    } else {
        FileID = found.toInt(0, 1);
        // The stored bytes are given back before the drawing is opened: a large drawing is not
        // held twice while it is read.
        switch (plan) {
        case WorkingPlan::OpenAsIs: {
            // The working file holds the stored bytes (compared above): their digest is the
            // file's, known already or taken while the drawing opens.
            stored = QByteArray();
            const QString stamp = drawingFileStamp(path);
            const auto digest = heldDigest.isEmpty() ? std::make_unique<DrawingFileDigest>(path) : nullptr;
            opened = openDrawingDocument(path, *this, readOnly);
            FileDigest = digest ? digest->result() : heldDigest;
            // The digest is the file's as it stands when nothing wrote it meanwhile.
            recordDrawingDigest(path, FileDigest, !stamp.isEmpty() && drawingFileStamp(path) == stamp);
            break;
        }
        case WorkingPlan::TakeStored: {
            // The drawing this host had, replaced on purpose by another host
            // since: the user learns by whom and where it is kept.
            const ReplacedDrawing replaced =
                storedRead ? findReplacedDrawing(Connection, id, recordedDrawingDigest(path)) : ReplacedDrawing();
            QString kept;
            // The digest taken once, for the record and the base of the next store.
            const QString storedDigest = storedRead ? drawingDigest(stored) : QString();
            const bool replacedHere = storedRead && replaceWorkingDrawing(path, stored, &kept, storedDigest);
            stored = QByteArray();
            opened = replacedHere && openDrawingDocument(path, *this, readOnly);
            if (replaced.found())
                hostPrint(replacedDrawingText(replaced, kept));
            if (storedRead)
                FileDigest = storedDigest;
            break;
        }
        case WorkingPlan::StoreWorking:
        case WorkingPlan::Cancel:
            // The base is what this file was last fetched or stored as. Without
            // a record no stored drawing is taken for it: the store then asks
            // before replacing what another host stored.
            FileDigest = recordedDrawingDigest(path);
            if (FileDigest.isEmpty())
                FileDigest = QStringLiteral("unknown");
            stored = QByteArray();
            opened = openDrawingDocument(path, *this);
            break;
        }
    }
    PositionDrawingOpen = opened;
    if (opened) {
        if (NcApDocument* doc = findOpenDocument(path))
            setDocumentCustomProperty(doc, QStringLiteral("position_id"), QString::number(id), *this);
        if (holdRefusedHere) {
            const QString told = QStringLiteral("\nЧертеж позиции открыт только для чтения: удержать его для записи не "
                                                "удалось, %1. В БД из него записываются только новые элементы; чтобы "
                                                "редактировать чертеж, сделайте позицию текущей заново позже.\n")
                                     .arg(holdRefused);
            hostPrint(told);
            showReadOnlyNotice(told);
        } else if (readOnly) {
            hostPrint(QLatin1Char('\n') + readOnlyDrawingText(writer.describe()));
            showReadOnlyNotice(readOnlyDrawingText(writer.describe()));
        }
    } else {
        hostPrint(QStringLiteral("\nНе удалось открыть чертеж позиции %1\n").arg(path));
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
    } else if (!names.tuplesOk()) {
        // The previous position's names are not this one's.
        ObjectName.clear();
        SubobjectName.clear();
        PositionName.clear();
        hostPrint(QStringLiteral("\nИмена объекта и позиции ID=%1 не прочитаны из базы данных: %2\n")
                      .arg(id)
                      .arg(serverRefusal(Connection, names).words));
    }

    // The numbers new elements' names continue from; names that cannot be read leave them as they were, said.
    const struct
    {
        const char* table;
        QString prefix;
        int kind;
    } counted[] = {{"dm_elements", QStringLiteral("ДМ."), DM},    {"ts_elements", QStringLiteral("ТС."), TS},
                   {"tss_elements", QStringLiteral("ТСС."), TSS}, {"rp_elements", QStringLiteral("RP."), RP},
                   {"ggs_elements", QStringLiteral("ГГС."), GGS}, {"tsg_elements", QStringLiteral("ТСГ."), TSG}};
    for (const auto& c : counted) {
        const RowsRead<ReadDone> read =
            resetEnumeratorFromPosition(QLatin1String(c.table), c.prefix, id, *Enumerators[c.kind]);
        if (!read) {
            hostPrint(QStringLiteral("\nНомера для имен новых элементов позиции не прочитаны из базы данных: %1. "
                                     "Имена новых элементов проверяются при вставке.\n").arg(read.why()));
            break;
        }
    }

    if (opened && hasStored && plan == WorkingPlan::StoreWorking)
        storeCurrentPositionDrawing();
    refreshGivenUpPositionDrawing(*this);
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
        // Stays in sight while it lasts, whatever the command line scrolled away.
        if (PositionID > 0 && PositionDrawingOpen && PositionDrawingReadOnly)
            text += QStringLiteral(" [чертеж только для чтения]");
    }
    window->setProperty("moduleContext", text);
    // The host's question on closing names the position, not its working file in the temporary folder.
    QVariantMap subjects;
    if (PositionID > 0 && !PositionName.isEmpty() && !PositionDrawingPath.isEmpty())
        subjects.insert(PositionDrawingPath, QStringLiteral("чертеже позиции «%1»").arg(PositionName));
    window->setProperty("drawingSubjects", subjects);
}
