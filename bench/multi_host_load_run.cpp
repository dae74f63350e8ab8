// Several engineers on one position at once: N real host programs, each with
// its own project file and working folder, on one project database for a
// given time. Each host runs rounds: it loads the project, does a few of
// insertions of marks, database → drawing syncs, "Аттрибуты-по-чертежу" and a
// report, saves its drawing, and ends the round with one of a drawing store
// ("Чертеж"), a rename in the element list, a measurement import into the one
// cycle or an "аттрибуты-по-Позиции" sync. The step that may meet a question
// whose coming depends on the other hosts ends the round, so that a script
// never waits for an answer it cannot know; every other question is answered
// by the script. Afterwards the run checks what the hosts did and what they
// said, prints a verdict per check and exits non-zero when one fails.
// Started by bench/multi_host_load, which brings the PostgreSQL cluster.
#include "core/Sql.h"
#include "support/ElementDrawing.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

const int kPosition = 1;
const int kCycle = 1;
const QString kProject = QStringLiteral("Проект");
const QString kOperator = QStringLiteral("Иванов Иван - Иванов И.");

void say(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A block of a drawing: its row's id and name and its place.
struct Block
{
    int id = -1;
    QString name;
    double x = 0, y = 0;
};

// The element blocks of a drawing file; false when it does not read.
bool blocksOf(const QString& path, QMap<int, Block>* blocks)
{
    NcDbDatabase drawing(false, true);
    if (drawing.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return false;
    for (const NcDbObjectId& id : modelSpaceReferences(&drawing)) {
        bool ok = false;
        Block b;
        b.id = attributeText(id, QStringLiteral("element_id")).toInt(&ok);
        if (!ok)
            continue;
        b.name = attributeText(id, QStringLiteral("name"));
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        if (ref) {
            b.x = ref->position().x;
            b.y = ref->position().y;
        }
        blocks->insert(b.id, b);
    }
    return true;
}

// The names shown by more than one element block of a drawing file ("ДМ.101 ×2"); false when it
// does not read.
bool repeatedNamesIn(const QString& path, QStringList* repeated)
{
    NcDbDatabase drawing(false, true);
    if (drawing.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return false;
    QHash<QString, int> shown;
    for (const NcDbObjectId& id : modelSpaceReferences(&drawing))
        if (!attributeText(id, QStringLiteral("element_id")).isEmpty())
            ++shown[attributeText(id, QStringLiteral("name"))];
    for (auto i = shown.constBegin(); i != shown.constEnd(); ++i)
        if (i.value() > 1)
            *repeated << QStringLiteral("%1 ×%2").arg(i.key()).arg(i.value());
    return true;
}

// The first vertices of a drawing file's polylines as "x,y"; false when it does not read.
bool polylinesOf(const QString& path, QSet<QString>* starts)
{
    NcDbDatabase drawing(false, true);
    if (drawing.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return false;
    NcDbObjectPointer<NcDbBlockTableRecord> space(drawing.modelSpaceId(), NcDb::kForRead);
    if (!space)
        return false;
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbPolyline> line(id, NcDb::kForRead);
        NcGePoint2d first;
        if (line && line->numVerts() > 0 && line->getPointAt(0, first) == Nc::eOk)
            starts->insert(QStringLiteral("%1,%2").arg(first.x).arg(first.y));
    }
    return true;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool blocksOfBytes(const QByteArray& bytes, const QString& folder, QMap<int, Block>* blocks)
{
    const QString path = QDir(folder).filePath(QStringLiteral("read.dxf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return blocksOf(path, blocks);
}

enum class Op { Load, Insert, Draw, DbToDrawing, DrawingSync, Report, Save, Store, Rename, Import, PositionSync, Move };

const char* opName(Op op)
{
    switch (op) {
    case Op::Load: return "load";
    case Op::Insert: return "insert";
    case Op::Draw: return "PLINE";
    case Op::DbToDrawing: return "sync DB→drawing";
    case Op::DrawingSync: return "sync Аттрибуты-по-чертежу";
    case Op::Report: return "report";
    case Op::Save: return "QSAVE";
    case Op::Store: return "store Чертеж";
    case Op::Rename: return "rename in the list";
    case Op::Import: return "measurement import";
    case Op::PositionSync: return "sync аттрибуты-по-Позиции";
    case Op::Move: return "MOVE";
    }
    return "?";
}

QString commandOf(Op op)
{
    switch (op) {
    case Op::Load: return QStringLiteral("VELKA_LOADPROJECT");
    case Op::Insert: return QStringLiteral("VELKA_INSERT_DM");
    case Op::Draw: return QStringLiteral("PLINE");
    case Op::DbToDrawing: return QStringLiteral("VELKA_SYNC_DB_DWG");
    case Op::Report: return QStringLiteral("VELKA_REPORTS");
    case Op::Save: return QStringLiteral("QSAVE");
    case Op::Rename: return QStringLiteral("VELKA_ELEMENT_LIST");
    case Op::Import: return QStringLiteral("VELKA_IMPORT_DM_MEASURE");
    case Op::Move: return QStringLiteral("MOVE");
    case Op::DrawingSync:
    case Op::Store:
    case Op::PositionSync: return QStringLiteral("VELKA_SYNC_DWG_DB");
    }
    return QString();
}

// One step of a round: its lines of the script and what the driver knows of it.
struct Step
{
    explicit Step(Op o = Op::Load) : op(o) {}
    Op op;
    int firstLine = 0;  // 1-based, in the round's script
    int lastLine = 0;
    int elementId = -1;           // rename: the element
    QString newName;              // rename: the name typed
    QHash<QString, int> imported; // import: name → element id in the file
    QString reportFile;
};

struct Round
{
    QStringList lines;
    std::vector<Step> steps;
    QString log;
    QElapsedTimer started;
    qint64 startedAt = 0;  // ms since the epoch
    bool hadStored = false; // a stored drawing was there: the round's drawing is no newer than its start
    int index = 0;
};

// What the hosts claimed, for the checks.
struct Claims
{
    QStringList inserted;                     // names printed as inserted
    QSet<QPair<int, QString>> renamed;        // (element id, new name) written without a word against it
    QList<QPair<int, QString>> renameRefused; // reported to their author
    QSet<QPair<int, int>> measured;           // (element id, cycle) said imported
    QStringList reports;                      // files said written
    QSet<int> storedBlocks;                   // element ids of drawings said stored
    QStringList falseLoads;                   // logs saying a load succeeded after a step of it failed
    QList<QPair<QString, qint64>> offered;    // marks offered for deletion, with when the round began
    int deleted = 0;                          // marks said deleted
    int measurementsDeleted = 0;              // measurements said deleted with them
    QStringList deletedUnasked;               // deletions that took more measurements than their question named
    QStringList repeatedNames;                // drawings a host saved or stored with two blocks of one name
    QStringList writeFailures;                // commands that failed to write with the server up
    // Drawings saved after a database → drawing run of their round: the
    // blocks' ids, with when the round began.
    QList<QPair<QString, QPair<qint64, QList<int>>>> savedAfterSync;
    QSet<QString> storedPolylines;            // polylines of drawings said stored
    QStringList lostPolylines;                // polylines gone from their host's drawing without a word
    int polylinesDrawn = 0, polylinesUnsaved = 0, polylinesInCopies = 0;
    // Writes of drawings open read-only (moved blocks' rows, deletions), and
    // how many drawing → database commands such drawings ran.
    QStringList readOnlyWrites;
    int readOnlySyncs = 0;
};

struct Counts
{
    QMap<QString, int> attempted, done, refused, notRun;
    int rounds = 0, hung = 0, crashed = 0, scriptStops = 0, conflictsReported = 0, deletionQuestions = 0,
        overwriteQuestions = 0;
    // What the hosts were told of the one writer of the drawing and of stores that met.
    int readOnlyLoads = 0, storesRefusedHeld = 0, storeQuestions = 0, replacedTold = 0, copiesKept = 0;
    QStringList unexpected;
};

class Host
{
public:
    Host(TestDatabase& db, int index, const QString& root) : m_index(index)
    {
        m_dir = QDir(root).filePath(QStringLiteral("host%1").arg(index));
        QDir().mkpath(m_dir);
        ProjectFileData d = hostProjectData(kPosition);
        d.projectName = kProject;
        d.currentCycleId = kCycle;
        m_projectFile = writeHostProject(db, m_dir, d);
        const QDir shipped(QStringLiteral(VELKA_MODULE_DIR "/templates"));
        for (const QString& name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), QDir(m_dir).filePath("templates/" + name));
        QDir(m_dir).mkpath(QStringLiteral("out"));
    }
    bool ok() const { return !m_projectFile.isEmpty(); }
    int index() const { return m_index; }
    QString dir() const { return m_dir; }
    QString workingFile() const { return QDir(m_dir).filePath(QStringLiteral("tmp/positionID%1.dwg").arg(kPosition)); }
    QString projectFile() const { return m_projectFile; }
    int nextRound() { return ++m_rounds; }
    int nextName() { return ++m_names; }
    // Polylines this host drew and saved that no stored drawing holds yet.
    QSet<QString> pendingPolylines;

    std::unique_ptr<QProcess> start(const Round& round)
    {
        const QString script = QDir(m_dir).filePath(QStringLiteral("round%1.scr").arg(round.index));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return nullptr;
        f.write(round.lines.join('\n').toUtf8() + "\n");
        f.close();
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_dir);
        env.insert(QStringLiteral("PGPASSFILE"), QDir(m_dir).filePath(QStringLiteral("pgpass")));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardOutputFile(QDir(m_dir).filePath(QStringLiteral("round%1.log").arg(round.index)));
        p->start(QStringLiteral(CADHOST_PROGRAM),
                 {QStringLiteral("--module"), QStringLiteral(VELKA_MODULE_FILE), QStringLiteral("--script"), script});
        return p;
    }

private:
    int m_index;
    QString m_dir, m_projectFile;
    int m_rounds = 0, m_names = 0;
};

class LoadRun
{
public:
    LoadRun(TestDatabase& db, std::mt19937& random, const QString& root) : m_db(db), m_random(random), m_root(root) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    QByteArray storedDrawing()
    {
        return QByteArray::fromHex(
            m_db.scalar(QStringLiteral("select encode(content, 'hex') from positions_files where position_id = %1")
                            .arg(kPosition))
                .toLatin1());
    }

    // The position's marks now, as id → name.
    QMap<int, QString> marks()
    {
        QMap<int, QString> m;
        for (const QString& row : m_db.rows(
                 QStringLiteral("select element_id, element_name from dm_elements where position_id = %1").arg(kPosition))) {
            const int bar = row.indexOf('|');
            m.insert(row.left(bar).toInt(), row.mid(bar + 1));
        }
        return m;
    }

    // Loading the project. A working drawing edited and never stored (a
    // refused store, a drawing held by another host) is asked about: the
    // stored drawing is taken, the rows stay and the next database → drawing
    // sync draws them. Whether the question comes depends on the other hosts.
    static QStringList loadLines(const Host& host)
    {
        return {QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + host.projectFile(),
                QStringLiteral("@dialog? click Взять из БД")};
    }

    void add(Round& r, Op op, const QStringList& lines, Step step = Step(Op::Load))
    {
        step.op = op;
        step.firstLine = r.lines.size() + 1;
        r.lines << lines;
        step.lastLine = r.lines.size();
        r.steps.push_back(step);
    }

    Round makeRound(Host& host)
    {
        Round r;
        r.index = host.nextRound();
        r.hadStored = !storedDrawing().isEmpty();
        add(r, Op::Load, loadLines(host));

        const int quiet = 1 + pick(3);
        for (int i = 0; i < quiet; ++i) {
            switch (pick(6)) {
            case 5: {
                // A mark of the host's own inserted and moved, and the
                // drawing's attributes written: what a drawing open read-only
                // must not send (its new row it may).
                const int unique = host.nextName();
                const int x = 1000 * host.index() + 10 * (unique % 50), y = 10 * (unique / 50);
                const QString at = QStringLiteral("%1,%2").arg(x).arg(y);
                add(r, Op::Insert, {QStringLiteral("VELKA_INSERT_DM"), QStringLiteral("Да"), QString(), at, QString()});
                add(r, Op::Move, {QStringLiteral("MOVE"), at, QString(), at, QStringLiteral("%1,%2").arg(x + 3).arg(y + 4)});
                add(r, Op::DrawingSync, {QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Drawing")});
                break;
            }
            case 0:
            case 1: {
                QStringList lines{QStringLiteral("VELKA_INSERT_DM"), QStringLiteral("Да"), QString()};
                const int n = 1 + pick(3);
                for (int k = 0; k < n; ++k) {
                    const int unique = host.nextName();
                    // Places of this host's own, never two alike.
                    lines << QStringLiteral("%1,%2").arg(1000 * host.index() + 10 * (unique % 50)).arg(10 * (unique / 50));
                }
                lines << QString();
                add(r, Op::Insert, lines);
                break;
            }
            case 2: add(r, Op::DbToDrawing, {QStringLiteral("VELKA_SYNC_DB_DWG")}); break;
            case 3: add(r, Op::DrawingSync, {QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Drawing")}); break;
            case 4: {
                Step s(Op::Report);
                s.reportFile = QDir(host.dir()).filePath(QStringLiteral("out/report%1.docx").arg(r.index));
                add(r, Op::Report,
                    {QStringLiteral("VELKA_REPORTS"), QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"),
                     QStringLiteral("@dialog click GenerateBTN"), QStringLiteral("@file ") + s.reportFile,
                     QStringLiteral("@dialog click Отмена")},
                    s);
                break;
            }
            }
        }
        // A polyline of this host's own, its first vertex telling host and
        // round: it must reach the stored drawing, or its host be told where it is.
        if (pick(2) == 0) {
            const QString at = QStringLiteral("%1,%2").arg(1000 * host.index() + 600).arg(-20 - 10 * r.index);
            Step s(Op::Draw);
            s.newName = at;
            add(r, Op::Draw, {QStringLiteral("PLINE"), at, QStringLiteral("%1,%2").arg(1000 * host.index() + 650).arg(-20 - 10 * r.index),
                              QString()}, s);
        }
        add(r, Op::Save, {QStringLiteral("QSAVE")});

        const QMap<int, QString> now = marks();
        int last = pick(4);
        if (now.isEmpty() && (last == 1 || last == 2))
            last = 0;
        switch (last) {
        case 0:
            // A store refused after another host's is answered by taking the
            // stored drawing; one that goes through, or is refused because
            // another host holds the drawing, asks nothing.
            add(r, Op::Store, {QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Dwg"),
                               QStringLiteral("@dialog? click Взять из БД")});
            break;
        case 1: {
            const QList<int> ids = now.keys();
            Step s(Op::Rename);
            s.elementId = ids[pick(ids.size())];
            const QString from = now.value(s.elementId);
            switch (pick(3)) {
            case 0: s.newName = QStringLiteral("ДМ.H%1R%2").arg(host.index()).arg(r.index); break;
            case 1: s.newName = QStringLiteral("ДМ.Z%1").arg(m_sharedName / 3); break;  // others may want it too
            default: s.newName = QStringLiteral("ДМ.%1").arg(100 + now.size() + pick(3)); break;  // the next inserted
            }
            if (s.newName == from)
                s.newName = QStringLiteral("ДМ.H%1R%2").arg(host.index()).arg(r.index);
            ++m_sharedName;
            add(r, Op::Rename,
                {QStringLiteral("VELKA_ELEMENT_LIST"), QStringLiteral("@window choose ElementCombo Деформационные марки"),
                 QStringLiteral("@window set filter ^%1$").arg(QString(from).replace(QLatin1Char('.'), QLatin1String("\\."))),
                 QStringLiteral("@window edit ElementsModel #0,1 %1").arg(s.newName),
                 QStringLiteral("@dialog? click Ok")},  // a refusal is read and closed
                s);
            break;
        }
        case 2: {
            Step s(Op::Import);
            const QList<int> ids = now.keys();
            const int n = std::min<int>(ids.size(), 1 + pick(4));
            QSet<int> chosen;
            while (chosen.size() < n)
                chosen.insert(ids[pick(ids.size())]);
            QString csv = QStringLiteral("Имя;Дата;Отметка;SN прибора\n");
            for (int id : chosen) {
                s.imported.insert(now.value(id), id);
                csv += QStringLiteral("%1;15.03.24;100,%2;1234\n").arg(now.value(id)).arg(pick(1000), 3, 10, QLatin1Char('0'));
            }
            const QString file = QDir(host.dir()).filePath(QStringLiteral("dm%1.csv").arg(r.index));
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(csv.toUtf8());
            // No earlier cycle: every value is asked about as invalid; a
            // measurement stored meanwhile by any host is asked about as overwritten.
            add(r, Op::Import,
                {QStringLiteral("VELKA_IMPORT_DM_MEASURE"), QStringLiteral("@dialog click OpenFileBtn"),
                 QStringLiteral("@file ") + file, QStringLiteral("@dialog choose OperatorCombo ") + kOperator,
                 QStringLiteral("@dialog click BTNOperatorToAll"), QStringLiteral("@dialog click ImportBtn"),
                 QStringLiteral("@dialog? click Да для всех"), QStringLiteral("@dialog? click Да для всех"),
                 QStringLiteral("@dialog click CloseBtn")},
                s);
            break;
        }
        default:
        {
            // A mark of the host's own, inserted and erased again: the
            // drawing held it, so the sync offers it for deletion.
            const int unique = host.nextName();
            const QString at = QStringLiteral("%1,%2").arg(1000 * host.index() + 10 * (unique % 50)).arg(10 * (unique / 50));
            add(r, Op::Insert, {QStringLiteral("VELKA_INSERT_DM"), QStringLiteral("Да"), QString(), at, QString(),
                                QStringLiteral("ERASE"), at, QString()});
            // Half the deletion questions are answered yes: what goes must be
            // what was offered, and be said.
            add(r, Op::PositionSync,
                {QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Position"),
                 pick(2) == 0 ? QStringLiteral("@dialog? click Yes") : QStringLiteral("@dialog? click No")});
        }
            break;
        }
        return r;
    }

    // The log's part of each command, in order: "Команда: NAME" starts one
    // (the host's own warnings may follow the name on its line).
    static QList<QPair<QString, QString>> segments(const QString& log)
    {
        QList<QPair<QString, QString>> parts;
        const QString mark = QStringLiteral("Команда: ");
        int at = log.indexOf(mark);
        while (at >= 0) {
            const int next = log.indexOf(mark, at + mark.size());
            const QString part = log.mid(at + mark.size(), next < 0 ? -1 : next - at - mark.size());
            parts << qMakePair(QString(), part);
            at = next;
        }
        return parts;
    }

    void analyse(Host& host, Round& r, int exitCode, bool hung)
    {
        ++m_counts.rounds;
        if (hung)
            ++m_counts.hung;
        else if (exitCode < 0)
            ++m_counts.crashed;
        const QString& log = r.log;
        static const QRegularExpression stopped(QStringLiteral("script line (\\d+): ([^\n]*)"));
        const QRegularExpressionMatch stop = stopped.match(log);
        const int stopLine = stop.hasMatch() ? stop.captured(1).toInt() : 1 << 30;
        if (stop.hasMatch())
            ++m_counts.scriptStops;
        const QList<QPair<QString, QString>> parts = segments(log);
        // One host's write never fails on another's: they wait for each other.
        static const QRegularExpression failure(QStringLiteral("(Ошибка записи в базу данных|Ошибка импорта измерений|"
                                                               "Взаимная блокировка|deadlock)[^\n]*(\n[^\n]*)?"));
        for (auto i = failure.globalMatch(log); i.hasNext();)
            m_claims.writeFailures << QStringLiteral("host %1 round %2: %3")
                                          .arg(host.index()).arg(r.index).arg(i.next().captured(0).simplified());
        // A drawing made from the template during the load is later than
        // the round's start: only drawings from the database are judged.
        m_roundStartedAt = r.hadStored ? r.startedAt : 0;
        m_roundBegan = r.startedAt;
        m_roundIndex = r.index;
        m_roundInserted.clear();
        m_roundSynced = m_roundStored = m_roundReadOnly = false;
        m_roundDrawn.clear();
        int part = 0;
        for (const Step& step : r.steps) {
            const QString name = opName(step.op);
            ++m_counts.attempted[name];
            while (part < parts.size() && !parts[part].second.startsWith(commandOf(step.op)))
                ++part;
            if (part >= parts.size() || step.firstLine > stopLine) {
                ++m_counts.notRun[name];
                continue;
            }
            const QString text = parts[part++].second;
            const bool cut = stopLine >= step.firstLine && stopLine <= step.lastLine;
            analyseStep(host, step, text, cut, stopLine);
        }
        followPolylines(host, r);
        // A rename whose element another host renamed first finds no row in
        // the list: the user does nothing then.
        if (stop.hasMatch() && !stop.captured(2).contains(QStringLiteral("no row"))
            && !stop.captured(2).contains(QStringLiteral("ElementsModel has no item #0,1")))
            m_counts.unexpected << QStringLiteral("host %1 round %2: %3").arg(host.index()).arg(r.index).arg(stop.captured(0));
    }

    void analyseStep(Host& host, const Step& step, const QString& text, bool cut, int stopLine)
    {
        const QString name = opName(step.op);
        m_counts.conflictsReported += text.count(QStringLiteral("изменен другим пользователем"));
        m_counts.readOnlyLoads += text.count(QStringLiteral("Чертеж позиции открыт только для чтения: его редактирует"));
        m_counts.storesRefusedHeld += text.count(QStringLiteral("Чертеж позиции в БД не обновлен: его редактирует"));
        m_counts.storeQuestions += text.count(QStringLiteral("Чертеж позиции в БД сохранен после того, как этот чертеж"));
        m_counts.replacedTold += text.count(QStringLiteral("Чертеж позиции в БД, который был у вас, заменил"));
        m_counts.copiesKept += text.count(QStringLiteral("ваш чертеж сохранен как"));
        if (text.contains(QStringLiteral("Чертеж позиции открыт только для чтения: его редактирует"))
            || text.contains(QStringLiteral("Чертеж позиции больше не удерживается этой программой")))
            m_roundReadOnly = true;
        if (m_roundReadOnly && (step.op == Op::DrawingSync || step.op == Op::PositionSync)) {
            ++m_claims.readOnlySyncs;
            static const QRegularExpression wrote(
                QStringLiteral("(Записано в базу данных блоков: [1-9]|Удалено из базы данных элементов: [1-9])[^\n]*"));
            for (auto i = wrote.globalMatch(text); i.hasNext();)
                m_claims.readOnlyWrites << QStringLiteral("host %1 round %2: %3")
                                               .arg(host.index()).arg(m_roundIndex).arg(i.next().captured(0));
        }
        switch (step.op) {
        case Op::Load: {
            const bool success = text.contains(QStringLiteral("Успешная загрузка проекта"));
            const bool failedStep = text.contains(QStringLiteral("Не установлена текущая")) ||
                                    text.contains(QStringLiteral("не сделана текущей")) ||
                                    text.contains(QStringLiteral("Не удалось открыть чертеж"));
            if (success && failedStep)
                m_claims.falseLoads << QStringLiteral("host %1: %2").arg(host.index()).arg(text.left(300));
            ++(success ? m_counts.done : m_counts.refused)[name];
            break;
        }
        case Op::Insert: {
            static const QRegularExpression printed(QStringLiteral("^\\s*(ДМ\\.\\S+) $"), QRegularExpression::MultilineOption);
            static const QRegularExpression failed(QStringLiteral("Элемент (\\S+) не записан в базу данных"));
            QStringList names;
            for (auto i = printed.globalMatch(text); i.hasNext();)
                names << i.next().captured(1);
            for (auto i = failed.globalMatch(text); i.hasNext();) {
                names.removeOne(i.next().captured(1));
                ++m_counts.refused[name];
            }
            m_claims.inserted << names;
            m_roundInserted << names;
            m_counts.done[name] += names.size();
            break;
        }
        case Op::Store: {
            const bool refused = text.contains(QStringLiteral("не обновлен"));
            const bool failed = text.contains(QStringLiteral("не сохранен")) || text.contains(QStringLiteral("Ошибка")) ||
                                text.contains(QStringLiteral("Не удалось"));
            if (refused || failed || cut) {
                ++m_counts.refused[name];
                break;
            }
            if (!text.contains(QStringLiteral("Обновление чертежа в БД."))) {
                ++m_counts.notRun[name];
                break;
            }
            ++m_counts.done[name];
            m_roundStored = true;
            QMap<int, Block> blocks;
            if (blocksOf(host.workingFile(), &blocks))
                for (int id : blocks.keys())
                    m_claims.storedBlocks.insert(id);
            break;
        }
        case Op::Rename: {
            const bool refused = text.contains(QStringLiteral("Такое имя уже есть")) ||
                                 text.contains(QStringLiteral("изменен другим пользователем"));
            if (refused) {
                ++m_counts.refused[name];
                m_claims.renameRefused << qMakePair(step.elementId, step.newName);
            } else if (cut && stopLine <= step.lastLine) {
                // The element was renamed by another before this host's list showed it.
                ++m_counts.notRun[name];
            } else {
                ++m_counts.done[name];
                m_claims.renamed.insert(qMakePair(step.elementId, step.newName));
            }
            break;
        }
        case Op::Import: {
            static const QRegularExpression done(QStringLiteral("Импорт измерений для деформационной марки (\\S+) завершен"));
            m_counts.overwriteQuestions += text.count(QStringLiteral("уже содержит измерения для заданного цикла"));
            int n = 0;
            for (auto i = done.globalMatch(text); i.hasNext();) {
                const QString mark = i.next().captured(1);
                if (step.imported.contains(mark)) {
                    m_claims.measured.insert(qMakePair(step.imported.value(mark), kCycle));
                    ++n;
                }
            }
            if (n > 0)
                m_counts.done[name] += 1;
            else
                ++m_counts.refused[name];
            break;
        }
        case Op::PositionSync:
            if (text.contains(QStringLiteral("отсутсвующих в чертеже"))) {
                ++m_counts.deletionQuestions;
                static const QRegularExpression listed(QStringLiteral("удаление из базы данных:\n([^\n]*)"));
                QString names = listed.match(text).captured(1);
                names = names.left(names.indexOf(QStringLiteral(" и еще ")) < 0 ? names.size()
                                                                             : names.indexOf(QStringLiteral(" и еще ")));
                for (const QString& mark : names.split(QStringLiteral(", "), Qt::SkipEmptyParts))
                    // A drawing offers what it held: its own new marks too.
                    if (!m_roundInserted.contains(mark.trimmed()))
                        m_claims.offered << qMakePair(mark.trimmed(), m_roundStartedAt);
            }
            {
                static const QRegularExpression deleted(QStringLiteral("Удалено из базы данных элементов: (\\d+)"));
                for (auto i = deleted.globalMatch(text); i.hasNext();)
                    m_claims.deleted += i.next().captured(1).toInt();
                // What a deletion took against what its question named, question by question.
                static const QRegularExpression asked(QStringLiteral("будут удалены их измерения \\((\\d+)\\)"));
                static const QRegularExpression took(
                    QStringLiteral("Удалено из базы данных элементов: \\d+[^\n]*?(?:, с ними измерений (\\d+)[^\n]*)?\n"));
                const QRegularExpressionMatch question = asked.match(text);
                const QRegularExpressionMatch answer = took.match(text, question.capturedEnd());
                if (question.hasMatch() && answer.hasMatch()) {
                    const int named = question.captured(1).toInt(), taken = answer.captured(1).toInt();
                    m_claims.measurementsDeleted += taken;
                    if (taken > named)
                        m_claims.deletedUnasked << QStringLiteral("host %1: %2 measurements deleted, the question named %3")
                                                       .arg(host.index()).arg(taken).arg(named);
                }
            }
            Q_FALLTHROUGH();
        case Op::DrawingSync:
            ++(text.contains(QStringLiteral("Записано в базу данных блоков")) ||
                       text.contains(QStringLiteral("Блоков элементов для записи в базу данных нет"))
                   ? m_counts.done
                   : m_counts.refused)[name];
            break;
        case Op::Report: {
            const bool said = text.contains(QStringLiteral("Генерация документа '%1' завершена").arg(step.reportFile));
            ++(said ? m_counts.done : m_counts.refused)[name];
            if (said)
                m_claims.reports << step.reportFile;
            break;
        }
        case Op::DbToDrawing:
            ++(cut ? m_counts.refused : m_counts.done)[name];
            m_roundSynced = m_roundSynced || !cut;
            break;
        case Op::Move:
            ++(cut ? m_counts.refused : m_counts.done)[name];
            break;
        case Op::Draw:
            ++(cut ? m_counts.refused : m_counts.done)[name];
            if (!cut) {
                ++m_claims.polylinesDrawn;
                m_roundDrawn = step.newName;
            }
            break;
        case Op::Save: {
            // A drawing open read-only is not saved: its host is told.
            const bool saved = !cut && !text.contains(QStringLiteral("не сохранен"));
            ++(saved ? m_counts.done : m_counts.refused)[name];
            if (!saved) {
                if (!m_roundDrawn.isEmpty())
                    ++m_claims.polylinesUnsaved;
                m_roundDrawn.clear();
                break;
            }
            QStringList repeated;
            if (repeatedNamesIn(host.workingFile(), &repeated) && !repeated.isEmpty())
                m_claims.repeatedNames << QStringLiteral("host %1 saved %2").arg(host.index()).arg(repeated.join(", "));
            QMap<int, Block> blocks;
            if (m_roundSynced && blocksOf(host.workingFile(), &blocks))
                m_claims.savedAfterSync << qMakePair(QStringLiteral("host %1 round %2").arg(host.index()).arg(m_roundIndex),
                                                     qMakePair(m_roundBegan, blocks.keys()));
            if (!m_roundDrawn.isEmpty())
                host.pendingPolylines.insert(m_roundDrawn);
            break;
        }
        }
    }

    // After a round: each polyline the host saved is in its drawing still, in
    // the stored drawing, or in a file the round's log names (a kept copy);
    // otherwise it went without a word.
    void followPolylines(Host& host, const Round& r)
    {
        if (host.pendingPolylines.isEmpty())
            return;
        QSet<QString> working;
        polylinesOf(host.workingFile(), &working);
        if (m_roundStored) {
            for (const QString& p : working & host.pendingPolylines)
                m_claims.storedPolylines.insert(p);
            host.pendingPolylines -= working;
            working.clear();
        }
        QSet<QString> gone = host.pendingPolylines - working;
        if (gone.isEmpty())
            return;
        QSet<QString> stored;
        const QString storedPath = QDir(m_root).filePath(QStringLiteral("polylines%1.dxf").arg(host.index()));
        if (writeBytes(storedPath, storedDrawing()))
            polylinesOf(storedPath, &stored);
        QSet<QString> inCopies;
        static const QRegularExpression path(QStringLiteral("(/\\S*positionID%1\\.[^\\s]*dwg)").arg(kPosition));
        for (auto i = path.globalMatch(r.log); i.hasNext();)
            polylinesOf(i.next().captured(1), &inCopies);
        for (const QString& p : qAsConst(gone)) {
            host.pendingPolylines.remove(p);
            if (inCopies.contains(p))
                ++m_claims.polylinesInCopies;
            else if (!stored.contains(p))
                m_claims.lostPolylines << QStringLiteral("host %1: the polyline at %2 left its drawing in round %3, "
                                                         "and no file its log names holds it")
                                              .arg(host.index()).arg(p).arg(r.index);
        }
    }

    // Runs the hosts for `seconds`; each round has `timeoutMs` to end.
    void run(std::vector<std::unique_ptr<Host>>& hosts, int seconds, int timeoutMs)
    {
        struct Slot
        {
            Host* host;
            Round round;
            std::unique_ptr<QProcess> process;
        };
        std::vector<Slot> hostRuns;
        QElapsedTimer clock;
        clock.start();
        for (auto& h : hosts)
            hostRuns.push_back({h.get(), Round{}, nullptr});
        const auto startRound = [&](Slot& s) {
            s.round = makeRound(*s.host);
            s.round.started.start();
            s.round.startedAt = QDateTime::currentMSecsSinceEpoch();
            s.process = s.host->start(s.round);
        };
        for (Slot& s : hostRuns)
            startRound(s);
        int running = int(hostRuns.size());
        while (running > 0) {
            for (Slot& s : hostRuns) {
                if (!s.process)
                    continue;
                const bool finished = s.process->waitForFinished(50);
                const bool late = !finished && s.round.started.elapsed() > timeoutMs;
                if (!finished && !late)
                    continue;
                if (late) {
                    s.process->kill();
                    s.process->waitForFinished(5000);
                }
                const int code = s.process->exitStatus() == QProcess::NormalExit ? s.process->exitCode() : -1;
                s.process.reset();
                s.round.log = QString::fromUtf8(
                    readBytes(QDir(s.host->dir()).filePath(QStringLiteral("round%1.log").arg(s.round.index))));
                analyse(*s.host, s.round, code, late);
                if (clock.elapsed() < seconds * 1000LL)
                    startRound(s);
                else
                    --running;
            }
        }
        m_seconds = clock.elapsed() / 1000.0;
    }

    // One host brings its drawing up to the database and stores it.
    bool settle(Host& host)
    {
        Round r;
        r.index = host.nextRound();
        add(r, Op::Load, loadLines(host));
        add(r, Op::DbToDrawing, {QStringLiteral("VELKA_SYNC_DB_DWG")});
        add(r, Op::Save, {QStringLiteral("QSAVE")});
        add(r, Op::Store, {QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Dwg")});
        std::unique_ptr<QProcess> p = host.start(r);
        if (!p || !p->waitForFinished(300000))
            return false;
        r.log = QString::fromUtf8(readBytes(QDir(host.dir()).filePath(QStringLiteral("round%1.log").arg(r.index))));
        m_settleLog = r.log;
        return p->exitCode() == 0;
    }

    Counts m_counts;
    Claims m_claims;
    double m_seconds = 0;
    QString m_settleLog;

private:
    TestDatabase& m_db;
    std::mt19937& m_random;
    QString m_root;
    int m_sharedName = 0;
    qint64 m_roundStartedAt = 0;
    qint64 m_roundBegan = 0;
    int m_roundIndex = 0;
    bool m_roundSynced = false, m_roundStored = false;
    bool m_roundReadOnly = false;  // the round's drawing is open read-only (from its load, or a hold lost)
    QString m_roundDrawn;          // the polyline drawn in the round, until it is saved
    QStringList m_roundInserted;   // marks the round's drawing inserted
};

struct Verdicts
{
    int failed = 0;
    void check(const QString& name, bool ok, const QStringList& details)
    {
        say(QStringLiteral("%1  %2").arg(ok ? QStringLiteral("PASS") : QStringLiteral("FAIL"), name));
        for (const QString& d : details.mid(0, 10))
            say(QStringLiteral("        ") + d);
        if (details.size() > 10)
            say(QStringLiteral("        … %1 more").arg(details.size() - 10));
        if (!ok)
            ++failed;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int hostCount = 4, seconds = 60, timeoutSeconds = 240;
    unsigned seed = unsigned(QDateTime::currentMSecsSinceEpoch());
    QString keep, serverLog;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--hosts")
            hostCount = args[i + 1].toInt();
        else if (args[i] == "--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == "--timeout")
            timeoutSeconds = args[i + 1].toInt();
        else if (args[i] == "--seed")
            seed = args[i + 1].toUInt();
        else if (args[i] == "--keep")
            keep = args[i + 1];
        else if (args[i] == "--server-log")
            serverLog = args[i + 1];
    }
    if (!TestDatabase::available()) {
        say("no PostgreSQL cluster: run bench/multi_host_load");
        return 2;
    }
    std::mt19937 random(seed);
    auto* db = new TestDatabase;  // left to the cluster's end with --keep
    db->exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, '%1');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Подобъект', 1);"
        "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (%2, 1, 'Позиция 1', 1);"
        "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'Иванов Иван', 'Иванов И.', '');"
        "insert into devices (device_id, name, serial) overriding system value values (1, 'Нивелир', '1234');"
        "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
        " (%3, 1, '2024-03-01', '2024-03-31', '');")
                 .arg(kProject)
                 .arg(kPosition)
                 .arg(kCycle));
    QTemporaryDir scratch;
    const QString root = keep.isEmpty() ? scratch.path() : keep;
    QDir().mkpath(root);
    std::vector<std::unique_ptr<Host>> hosts;
    for (int i = 0; i < hostCount; ++i) {
        hosts.push_back(std::make_unique<Host>(*db, i + 1, root));
        if (!hosts.back()->ok()) {
            say("cannot write a host's project");
            return 2;
        }
    }
    say(QStringLiteral("%1 hosts for %2 s on database %3 (seed %4), folders in %5")
            .arg(hostCount).arg(seconds).arg(db->name()).arg(seed).arg(root));

    LoadRun load(*db, random, root);
    load.run(hosts, seconds, timeoutSeconds * 1000);

    // What the concurrent run left, before any host brings its drawing up to date.
    const QByteArray storedAfterRun = load.storedDrawing();
    QMap<int, Block> storedBlocks;
    const bool storedReads = blocksOfBytes(storedAfterRun, root, &storedBlocks);
    const bool settled = load.settle(*hosts.front());
    QMap<int, Block> settledBlocks;
    const bool settledReads = blocksOfBytes(load.storedDrawing(), root, &settledBlocks);

    const Counts& c = load.m_counts;
    const Claims& claims = load.m_claims;
    say(QStringLiteral("\n%1 rounds in %2 s; rounds ended by the timeout: %3, crashed: %4; scripts stopped at a question "
                       "or a vanished element: %5")
            .arg(c.rounds).arg(load.m_seconds, 0, 'f', 1).arg(c.hung).arg(c.crashed).arg(c.scriptStops));
    say("operation                     attempted   done   refused/failed   not run");
    for (const QString& op : c.attempted.keys())
        say(QStringLiteral("%1 %2 %3 %4 %5")
                .arg(op, -29)
                .arg(c.attempted.value(op), 9)
                .arg(c.done.value(op), 6)
                .arg(c.refused.value(op), 16)
                .arg(c.notRun.value(op), 9));
    say(QStringLiteral("marks said inserted: %1; rows changed by another user reported: %2; deletion questions: %3; "
                       "overwrite questions: %4")
            .arg(claims.inserted.size()).arg(c.conflictsReported).arg(c.deletionQuestions).arg(c.overwriteQuestions));
    say(QStringLiteral("loads read-only (another host held the drawing): %1; stores refused for the hold: %2; stores "
                       "asked about after another's store: %3; told their drawing was replaced: %4; told where their "
                       "drawing was kept: %5")
            .arg(c.readOnlyLoads).arg(c.storesRefusedHeld).arg(c.storeQuestions).arg(c.replacedTold).arg(c.copiesKept));
    say(QString());

    Verdicts v;
    v.check(QStringLiteral("the hosts ended their rounds (none hung past the timeout, none crashed)"),
            c.hung == 0 && c.crashed == 0, {});
    v.check(QStringLiteral("every script ran to its end (every question answered as a user would)"),
            c.unexpected.isEmpty(), c.unexpected);

    // No two names alike per kind and position.
    {
        QStringList dup;
        for (const QString& table : db->rows("select table_name from information_schema.columns where table_schema = "
                                             "'public' and column_name = 'element_name' and table_name like '%_elements' "
                                             "and table_name in (select table_name from information_schema.columns "
                                             "where column_name = 'position_id')"))
            dup << db->rows(QStringLiteral("select '%1', position_id, element_name, count(*) from %1 group by 2, 3 "
                                           "having count(*) > 1").arg(table));
        v.check(QStringLiteral("no two names alike per kind and position"), dup.isEmpty(), dup);
    }
    // One measurement per mark and cycle.
    {
        const QStringList dup = db->rows("select element_id, cycle_id, count(*) from dm_meas group by 1, 2 having count(*) > 1");
        v.check(QStringLiteral("one measurement per mark and cycle (%1 measurements)").arg(db->scalar("select count(*) from dm_meas")),
                dup.isEmpty(), dup);
    }
    const QStringList deletedIds = db->rows("select old_data->>'element_id' from audit_log where table_name = "
                                            "'dm_elements' and operation = 'DELETE'");
    // Every inserted row with its block in the stored drawing.
    {
        QStringList lost;
        const QMap<int, QString> rows = load.marks();
        if (!storedReads)
            lost << QStringLiteral("the stored drawing does not read after the run");
        for (int id : claims.storedBlocks)
            if (rows.contains(id) && !storedBlocks.contains(id))
                lost << QStringLiteral("%1 (id %2) was in a drawing stored with success, not in the stored drawing now")
                            .arg(rows.value(id)).arg(id);
        v.check(QStringLiteral("every mark of a drawing said stored is in the stored drawing after the run (%1 marks, %2 blocks)")
                    .arg(claims.storedBlocks.size()).arg(storedBlocks.size()),
                lost.isEmpty(), lost);
        QStringList missing;
        if (!settled)
            missing << QStringLiteral("the closing host did not store its drawing:\n") + load.m_settleLog.right(2000);
        if (!settledReads)
            missing << QStringLiteral("the stored drawing does not read after the closing store");
        for (auto i = rows.constBegin(); i != rows.constEnd(); ++i) {
            const auto b = settledBlocks.constFind(i.key());
            if (b == settledBlocks.cend())
                missing << QStringLiteral("%1 (id %2) has no block").arg(i.value()).arg(i.key());
            else if (b->name != i.value())
                missing << QStringLiteral("id %1 is %2 in the database, %3 in the drawing").arg(i.key()).arg(i.value(), b->name);
        }
        // A mark deleted by another host leaves the drawing at its next
        // database → drawing run.
        for (auto b = settledBlocks.constBegin(); b != settledBlocks.constEnd(); ++b)
            if (!rows.contains(b.key()))
                missing << QStringLiteral("block %1 (id %2) has no row").arg(b->name).arg(b.key());
        v.check(QStringLiteral("every row with its block in the stored drawing once a host brought it up to date "
                               "(%1 rows, %2 blocks)").arg(rows.size()).arg(settledBlocks.size()),
                missing.isEmpty(), missing);
    }
    // No block without its row in a drawing saved after a database → drawing
    // run: rows deleted before the round began are gone from it. A deletion's
    // audit time is its transaction's start: one that waited for a lock may
    // commit later, hence the margin.
    {
        QHash<int, qint64> deletedAt;
        for (const QString& row : db->rows("select old_data->>'element_id', floor(extract(epoch from changed_at) * 1000)::bigint "
                                           "from audit_log where table_name = 'dm_elements' and operation = 'DELETE'"))
            deletedAt.insert(row.section('|', 0, 0).toInt(), row.section('|', 1).toLongLong());
        QSet<int> inserted;
        for (const QString& id : db->rows("select new_data->>'element_id' from audit_log where table_name = 'dm_elements' "
                                          "and operation = 'INSERT'"))
            inserted.insert(id.toInt());
        QStringList wrong;
        for (const auto& saved : claims.savedAfterSync)
            for (int id : saved.second.second) {
                const auto gone = deletedAt.constFind(id);
                if (!inserted.contains(id))
                    wrong << QStringLiteral("%1: a block of id %2, which no row ever had").arg(saved.first).arg(id);
                else if (gone != deletedAt.cend() && *gone + 5000 < saved.second.first)
                    wrong << QStringLiteral("%1: the block of id %2, whose row was deleted %3 ms before the round began")
                                 .arg(saved.first).arg(id).arg(saved.second.first - *gone);
            }
        v.check(QStringLiteral("no block without its row in a drawing saved after a database → drawing run (%1 drawings)")
                    .arg(claims.savedAfterSync.size()),
                wrong.isEmpty(), wrong);
    }
    // A host's drawing work (its polylines) reaches the stored drawing, or
    // stays in its drawing, or its host is told where it is kept.
    {
        QStringList lost = claims.lostPolylines;
        QSet<QString> settledPolylines;
        const QString settledPath = QDir(root).filePath(QStringLiteral("settled.dxf"));
        if (!writeBytes(settledPath, load.storedDrawing()) || !polylinesOf(settledPath, &settledPolylines))
            lost << QStringLiteral("the stored drawing does not read once settled");
        for (const QString& p : claims.storedPolylines)
            if (!settledPolylines.contains(p))
                lost << QStringLiteral("the polyline at %1 was in a drawing stored with success, not in the stored drawing now").arg(p);
        v.check(QStringLiteral("no drawing entity of one host missing after another's store without that host being told "
                               "(%1 polylines drawn, %2 reached the stored drawing, %3 in copies their hosts were told of, "
                               "%4 not saved in drawings open read-only)")
                    .arg(claims.polylinesDrawn).arg(claims.storedPolylines.size()).arg(claims.polylinesInCopies)
                    .arg(claims.polylinesUnsaved),
                lost.isEmpty(), lost);
    }
    // Every rename kept or reported; no name or place written back from an older drawing.
    {
        QStringList wrong;
        const QStringList changes = db->rows(
            "select (old_data->>'element_id'), old_data->>'element_name', new_data->>'element_name', "
            "old_data->>'x', new_data->>'x', old_data->>'y', new_data->>'y' from audit_log where table_name = "
            "'dm_elements' and operation = 'UPDATE' order by audit_id");
        QSet<QPair<int, QString>> seen;
        for (const QString& row : changes) {
            const QStringList f = row.split('|');
            const int id = f[0].toInt();
            if (f[1] != f[2]) {
                const auto change = qMakePair(id, f[2]);
                if (!claims.renamed.contains(change))
                    wrong << QStringLiteral("id %1 renamed %2 → %3 by no rename of the list").arg(id).arg(f[1], f[2]);
                seen.insert(change);
            }
            // The one move the hosts make on purpose (MOVE by 3,4 of a mark of their own) may be written.
            const bool ownMove = f[4].toDouble() - f[3].toDouble() == 3 && f[6].toDouble() - f[5].toDouble() == 4;
            if ((f[3].toDouble() != f[4].toDouble() || f[5].toDouble() != f[6].toDouble()) && !ownMove)
                wrong << QStringLiteral("id %1 (%2) moved from %3,%4 to %5,%6").arg(id).arg(f[2], f[3], f[5], f[4], f[6]);
        }
        for (const auto& r : claims.renamed)
            if (!seen.contains(r))
                wrong << QStringLiteral("the rename of id %1 to %2 went through without a word, but was never written")
                             .arg(r.first).arg(r.second);
        v.check(QStringLiteral("every rename kept or reported to its author (%1 written, %2 reported), no row written "
                               "back from an older drawing").arg(claims.renamed.size()).arg(claims.renameRefused.size()),
                wrong.isEmpty(), wrong);
    }
    // Marks that appeared after a host's drawing are never offered for deletion from it.
    {
        QStringList wrong;
        int judged = 0;
        for (const auto& o : claims.offered) {
            if (o.second == 0)
                continue;
            ++judged;
            const QString first = db->scalar(QStringLiteral(
                "select floor(extract(epoch from min(changed_at)) * 1000)::bigint from audit_log where table_name = "
                "'dm_elements' and new_data->>'element_name' = %1 and (operation = 'INSERT' or "
                "old_data->>'element_name' is distinct from new_data->>'element_name')").arg(sql::literal(db->conn(), o.first)));
            if (!first.isEmpty() && first.toLongLong() > o.second)
                wrong << QStringLiteral("%1 offered for deletion, though it appeared %2 ms after the asking host loaded its drawing")
                             .arg(o.first).arg(first.toLongLong() - o.second);
        }
        v.check(QStringLiteral("no mark offered for deletion that appeared after the drawing was taken from the database "
                               "(%1 offered in %2 questions; %3 judged)")
                    .arg(claims.offered.size()).arg(c.deletionQuestions).arg(judged),
                wrong.isEmpty(), wrong);
    }
    // A write that met a deadlock and went through on a second try is not
    // seen by its host: the server's log names every deadlock.
    {
        QStringList failures = claims.writeFailures;
        const QStringList logLines = QString::fromUtf8(readBytes(serverLog)).split(QLatin1Char('\n'));
        for (int i = 0; i < logLines.size(); ++i)
            if (logLines[i].contains(QStringLiteral("deadlock detected"))) {
                QString detail = logLines[i].section(QStringLiteral(": "), -2);
                for (int k = i + 1; k < logLines.size() && k <= i + 4 && !logLines[k].contains(QStringLiteral("HINT:")); ++k)
                    detail += QStringLiteral(" / ") + logLines[k].simplified().left(200);
                failures << QStringLiteral("server: ") + detail;
            }
        v.check(QStringLiteral("no write failed on another host's (no deadlock in the server's log, no refused statement)"),
                failures.isEmpty(), failures);
    }
    // No drawing saved or stored with two blocks of one name.
    {
        QStringList repeated = claims.repeatedNames;
        const auto storedRepeats = [&](const QByteArray& bytes, const QString& which) {
            const QString path = QDir(root).filePath(QStringLiteral("names.dxf"));
            QFile f(path);
            QStringList names;
            if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) {
                f.close();
                if (repeatedNamesIn(path, &names) && !names.isEmpty())
                    repeated << which + names.join(", ");
            }
        };
        storedRepeats(storedAfterRun, QStringLiteral("the stored drawing after the run: "));
        storedRepeats(load.storedDrawing(), QStringLiteral("the stored drawing once settled: "));
        v.check(QStringLiteral("no drawing saved or stored with two blocks of one name"), repeated.isEmpty(), repeated);
    }
    // A drawing open read-only sends nothing but its new marks: no moved
    // block's row, no deletion.
    {
        v.check(QStringLiteral("no drawing → database write from a drawing open read-only (%1 syncs of such drawings)")
                    .arg(claims.readOnlySyncs),
                claims.readOnlyWrites.isEmpty(), claims.readOnlyWrites);
    }
    // A deletion takes no measurement its question did not name.
    {
        QStringList wrong = claims.deletedUnasked;
        const QString gone = db->scalar("select count(*) from audit_log m where m.table_name = 'dm_meas' and m.operation = "
                                        "'DELETE' and (m.old_data->>'element_id') in (select old_data->>'element_id' from "
                                        "audit_log where table_name = 'dm_elements' and operation = 'DELETE')");
        if (gone.toInt() != claims.measurementsDeleted)
            wrong << QStringLiteral("%1 measurements went with deleted marks, %2 were said deleted")
                         .arg(gone).arg(claims.measurementsDeleted);
        v.check(QStringLiteral("no deletion took a measurement its question did not name (%1 deleted with their marks)")
                    .arg(claims.measurementsDeleted),
                wrong.isEmpty(), wrong);
    }
    // A mark goes only when its deletion was asked, answered yes and said.
    v.check(QStringLiteral("no mark gone unsaid (%1 deleted after a yes, %2 said deleted)")
                .arg(deletedIds.size()).arg(claims.deleted),
            deletedIds.size() == claims.deleted, {});
    // No line claiming success for an effect that is missing.
    {
        QStringList missing = claims.falseLoads;
        QHash<QString, int> insertedRows;
        for (const QString& row : db->rows("select new_data->>'element_name' from audit_log where table_name = "
                                           "'dm_elements' and operation = 'INSERT'"))
            ++insertedRows[row];
        QHash<QString, int> said;
        for (const QString& name : claims.inserted)
            if (++said[name] > insertedRows.value(name))
                missing << QStringLiteral("%1 said inserted, no such row inserted").arg(name);
        for (const auto& m : claims.measured)
            if (!deletedIds.contains(QString::number(m.first)) && db->scalar(QStringLiteral("select count(*) from dm_meas where element_id = %1 and cycle_id = %2")
                               .arg(m.first).arg(m.second)) == "0")
                missing << QStringLiteral("the measurement of id %1 said imported is missing").arg(m.first);
        for (const QString& report : claims.reports)
            if (QFileInfo(report).size() <= 0)
                missing << QStringLiteral("report %1 said written is missing").arg(report);
        v.check(QStringLiteral("no line claiming success for an effect that is missing (%1 insertions, %2 measurements, "
                               "%3 reports, %4 loads)")
                    .arg(claims.inserted.size()).arg(claims.measured.size()).arg(claims.reports.size())
                    .arg(c.done.value(opName(Op::Load))),
                missing.isEmpty(), missing);
    }
    say(v.failed == 0 ? QStringLiteral("\nall checks passed") : QStringLiteral("\n%1 checks failed").arg(v.failed));
    if (keep.isEmpty())
        delete db;
    return v.failed == 0 ? 0 : 1;
}
