#pragma once

#include "core/RowsRead.h"

#include "core/EnumeratorSettings.h"
#include "core/PositionDrawingHold.h"
#include "core/StoredPositionDrawing.h"

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <libpq-fe.h>

class QComboBox;
class QTreeWidgetItem;

// How a recomputation of the elements', contours' and profiles' geometries
// ended (ProjectContext::updateElementGeometries).
struct [[nodiscard]] GeometriesRefresh
{
    // Every statement succeeded.
    bool whole = false;
    // Why the geometries were kept from being recomputed, in the system's
    // words: no connection, a table held beyond the bound (naming who holds
    // it), a deadlock or the server itself failing; the statements after it
    // were not run, and what was read of the geometries then is what they
    // were before. Empty when nothing kept them: a statement the geometry
    // column's definition or the projection refuses is not kept from them.
    QString keptFrom;
};

// Everything the module knows about the open project: the connection parameters
// and the one database connection, the project's identity and folders, the
// current position, the element enumerators, the chosen cycles and colour maps,
// and the lists cached from the database.
class ProjectContext
{
public:
    // The element families, in the order of the enumerators.
    enum Family { DM = 0, TS = 1, RP = 2, TSS = 3, GGS = 4, TSG = 5, IGS = 6, FamilyCount = 7 };

    ProjectContext();
    ~ProjectContext();
    ProjectContext(const ProjectContext&) = delete;
    ProjectContext& operator=(const ProjectContext&) = delete;

    // Defaults and fallbacks.
    std::array<EnumeratorSettings, FamilyCount> DefaultEnumerators;
    QString DefaultStateID = QStringLiteral("exist");
    QString DefaultSQLHost = QStringLiteral("127.0.0.1");
    QString DefaultSQLPort = QStringLiteral("5432");
    QString DefaultSQLUser = QStringLiteral("postgres");
    int DefaultPositionID = -1;
    int DefaultFileID = -1;
    int DefaultBaseCycleID = -1;
    int DefaultCurrentCycleID = -1;
    QRegularExpression NumberPattern{QStringLiteral("^[+-]?\\d*(\\.\\d*)?")};

    // Project and connection.
    int CurrentTsgCatalogID = 1;
    int ProjectID = -1;
    QString ProjectCode, ProjectName, ProjectOwner, ProjectLocation;
    QString WorkDir, TempDir;
    PGconn* Connection = nullptr;
    int SQLType = 0;  // 0 PostgreSQL, 1 MS SQL, 2 MySQL/MariaDB; only PostgreSQL connects
    QString SQLHost, SQLPort, SQLDatabase, SQLUser, SQLPass;
    QTreeWidgetItem* CurrentPositionItem = nullptr;
    QString ModuleDir;
    double BlockScale = 1.0;
    // Column indexes remembered by the element list import: name, x, y, z, h, e,
    // height, position, rotation (-1: no column).
    std::array<int, 9> ImportColumns{{0, 2, 1, -1, -1, -1, -1, -1, -1}};
    std::array<EnumeratorSettings*, FamilyCount> Enumerators{};

    // Current position.
    QString PositionDrawingPath;
    int FileID = -1;
    // The digest of the stored drawing this host last fetched or stored: a
    // store replaces only that one (empty: whatever is stored).
    QString FileDigest;
    // The most bytes a stored drawing may have (kStoredDrawingLimit: what one
    // value of the server holds); a larger one is refused before anything is
    // written.
    qint64 StoredDrawingLimit = kStoredDrawingLimit;
    // Whether setCurrentPosition opened the position's drawing.
    bool PositionDrawingOpen = false;
    // Opened read-only: another host held the position's drawing.
    bool PositionDrawingReadOnly = false;
    // The position whose drawing this host holds for writing (-1: none), and
    // the server session that took the hold.
    int HeldPositionID = -1;
    HoldingSession HeldSession;
    int PositionID = -1;
    QString PositionName;
    int SubobjectID = -1;
    QString SubobjectName;
    int ObjectID = -1;
    QString ObjectName;

    // State.
    bool Connected = false;
    bool InspectorOn = false;
    int BaseCycleID = -1;
    int CurrentCycleID = -1;
    QString TemplateDir;
    QString ProjectFilePath;
    QString CurrentExportPath;
    int DeformationColormapID = -2;
    int TemperatureColormapID = -3;
    int DynamicTemperatureColormapID = -3;
    QString Proj4;

    // Caches.
    QMap<int, QString> LevelMapNames;
    QMap<int, QStringList> Cycles;  // number, start date, end date, description
    QVector<int> CycleOrder;
    QMap<int, QStringList> Predictions;
    QVector<int> PredictionOrder;
    QMap<QString, QString> StateNotes;
    QMap<QString, int> StateColors;

    // Settings read from the project and the database.
    QMap<QString, QString> StateFilter;
    bool AuditEnabled = true;
    bool Superuser = false;

    // Sets ModuleDir (the module's folder, ending with a separator) and TemplateDir.
    void initModuleFolders();
    // The same from a known module file (tests and hosts that know the path).
    void initModuleFolders(const QString& moduleFile);
    void loadLevelMaps();

    // True when the connection works, after reconnecting when needed.
    bool checkConnection();
    // Opens a new connection and reads the project row, the audit setting and
    // the superuser flag, then checks access to the main tables.
    bool connectDatabase();
    bool checkTableAccess(const QStringList& tables);
    bool checkConnectionAndPosition();
    // Switches the database's audit (the row of audit_settings that only
    // administrators may write); it applies at once to every connection.
    bool setAuditEnabled();
    // Writes the project's name, owner, location and code into its row;
    // false, with the server's reason on the command line, when the server
    // refused the write (without a connection nothing is written: true).
    bool saveProjectToDb();

    // The connection text with its five keys, as shown and compared.
    QString connectionString() const;
    // Replaces the connection by a new one opened from the parameters.
    bool reconnect();
    // checkConnection, printing the text on the command line when it fails.
    bool checkConnectionOr(const QString& missing);

    // ---- Caches and context utilities (ProjectContextCaches.cpp) ----
    // Each loader replaces its cache only when the query succeeds; otherwise
    // the cache keeps what it held and the refusal says why (the caller says
    // what the user sees is not read anew).
    RowsRead<ReadDone> loadCycles();       // checks the connection first
    RowsRead<ReadDone> loadPredictions();  // after loadCycles: the labels name the cycles' numbers
    RowsRead<ReadDone> loadStates();
    // The three read for a database just opened: the first refusal, every
    // cache emptied then (what it held is another database's or an older
    // session's), and the words for the user in `said`.
    RowsRead<ReadDone> loadCaches(QString* said = nullptr);
    // Says, when a list read again after a change (`read`) was refused, that
    // the change stands and the list shown is the one read before; `list`
    // names it ("циклов").
    static void sayWhenNotReadAgain(const RowsRead<ReadDone>& read, const QString& list);
    // The cycle ids of CycleOrder from one cycle to the other, both included,
    // whatever the order of the arguments (cycleIdsBetween, core/CycleRange.h).
    QVector<int> cyclesBetween(int first, int last) const;
    void fillCyclesCombo(QComboBox* combo, const QString& separator) const;
    void fillPredictionsCombo(QComboBox* combo, const QString& separator) const;
    // Leaves the combo as it was while the state cache is empty.
    void fillStatesCombo(QComboBox* combo) const;
    // Stores Proj4 as the spatial reference 9999 of the project.
    bool storeProjection();
    // Recomputes the geometries of the elements, contours and profiles from
    // their plane coordinates.
    GeometriesRefresh updateElementGeometries();

    // ---- Project file (ProjectFileSave.cpp, ProjectFileLoad.cpp) ----
    // Writes the context to ProjectFilePath, asking for a path when none is
    // set; the password goes to the password file, not into the project file.
    // True when the file was written; a failure is not reported here.
    bool saveProjectFile();
    // Reads a project file: folders, connection (asking again until it
    // connects or is cancelled), current position, caches. Reports on the
    // command line; a failed load leaves the context as it was.
    void loadProjectFile(const QString& path);
    // Asks for a project file and loads it.
    void openProjectFileDialog();

    // ---- Current position and position drawings (ProjectContextPosition.cpp,
    //      PositionDrawings.cpp) ----
    // Makes a position current (-1: none) with its drawing, names and numbering.
    // False, after saying why, when it could not: the current position, its
    // drawing and everything else stay as they were. A working file holding
    // edits the database lacks is replaced only after asking.
    bool setCurrentPosition(int positionId);
    // Names the project and the current position in the host window's title; file
    // dialogs start in the project file's folder.
    void showInHostWindow() const;
    // Restarts an enumerator after the largest number in the position's names;
    // the refusal (the enumerator as it was) when the names cannot be read.
    RowsRead<ReadDone> resetEnumeratorFromPosition(const QString& table, const QString& prefix, int positionId,
                                     EnumeratorSettings& enumerator);
    // The folder of the position drawings: TempDir, or a folder of the user's
    // temporary area while TempDir is empty.
    QString drawingFolder() const;
    // drawingFolder()/positionID<N>.dwg, the working drawing the hosts of one
    // working folder share.
    QString sharedDrawingPath(int positionId) const;
    // The working drawing of a position: for the current one PositionDrawingPath
    // (this host's own copy while another host holds the shared file), else
    // the shared path.
    QString positionDrawingPath(int positionId) const;
    // Stores the working drawing while this host holds the position's drawing
    // (refused, naming the holder, while another does) and the stored one is
    // still the drawing this host fetched or stored; otherwise says who stored
    // the newer one and when and asks whether to take it (this drawing kept as
    // a numbered copy), replace it on purpose (the replaced one kept in the
    // database), or leave both.
    bool storeCurrentPositionDrawing();
    // A drawing being saved, handed on while its file is written as the host's
    // save hands it: its size in bytes and its pieces, each call giving the
    // next (an empty one once all were given; false when they could not be
    // read, the save then failing).
    using DrawingPieces = std::function<bool(QByteArray* piece)>;
    using WhileSaving = std::function<void(qint64 size, const DrawingPieces& pieces)>;
    // Saves the working drawing with `save` and stores the bytes it saved as
    // storeCurrentPositionDrawing does, the store sent a piece at a time while
    // the file is written (the drawing is never held whole): `save` passes
    // `whileWriting` to the host's save. The database keeps the drawing only
    // once its file took it; a save that fails stores nothing and leaves the
    // stored drawing as it was.
    using DrawingSave = std::function<bool(const WhileSaving& whileWriting)>;
    enum class SavedDrawingStore { Stored, NotStored, NotSaved };
    SavedDrawingStore saveAndStoreCurrentPositionDrawing(const DrawingSave& save);
    // Whether this host may store the position's drawing: it holds it, taking
    // the hold when nobody has it. Refused, after saying who holds it or why,
    // while another host does or while this drawing was opened read-only.
    bool holdDrawingForStore();
    // Whether this host still holds the position's drawing it took (true when
    // it took none). A hold lost since (taken over by the administrator or the
    // owner, or freed while the connection was down and taken by another) is
    // told once, and the drawing is read-only from then on.
    bool confirmDrawingHold();
    // Gives the position's drawing back before the program ends or a project
    // load closes the session that holds it, so that a load at once after it,
    // here or in a host started at once, finds it free: a closed connection's
    // session lingers on the server a moment after it.
    void releaseDrawingHold() { releaseDrawingHold(Connection); }
    void releaseDrawingHold(PGconn* holding);
    // Whether a command may write what the position's drawing shows into the
    // database (positions, attributes, names, deletions). A read-only drawing
    // writes nothing but the new elements inserted in it: the user is told
    // why and where to make the change instead.
    bool drawingMayWriteDatabase();
    // Replaces the position's stored drawing (or stores its first) with the
    // file's, as a store of this host would: refused, saying why, while
    // another host holds the drawing or to one who may only read.
    bool replacePositionDrawing(int positionId, const QString& filePath);
    // Writes the stored drawing to the position's working drawing path; false
    // (and no file) when the position has none stored, or another host holds
    // the file. A working drawing that differs from the stored one is kept as
    // a numbered copy first.
    bool fetchPositionDrawing(int positionId);
    // Closes the current position's drawing, replaces the working file by the
    // stored drawing (the file kept as a numbered copy) and opens it again.
    bool takeStoredPositionDrawing(QString* keptAs = nullptr);
    bool exportPositionDrawingFile(int positionId, QString& outPath);

    // Accessors used across the module.
    int currentPositionId() const { return PositionID; }
    int currentTsgCatalogId() const { return CurrentTsgCatalogID; }
    EnumeratorSettings& enumerator(Family f) { return *Enumerators[f]; }
    EnumeratorSettings& tsgEnumerator() { return *Enumerators[TSG]; }
    double blockScale() const { return BlockScale; }
    QString moduleFolder() const { return ModuleDir; }
    QString workDir() const { return WorkDir; }
    const QRegularExpression& numberPattern() const { return NumberPattern; }
    QString defaultStateId() const { return DefaultStateID; }
    const QMap<int, QStringList>& cycles() const { return Cycles; }
    const QVector<int>& cycleOrder() const { return CycleOrder; }
    const QMap<QString, QString>& stateNotes() const { return StateNotes; }
    const QMap<QString, QString>& stateFilter() const { return StateFilter; }
    PGconn* connection() const { return Connection; }

private:
    void closeConnection();
};

// The module's one project context.
ProjectContext& projectContext();

// The folder of the module's own file, found from an address inside it.
QString moduleFilePath();

// The largest number found in element names (the first run of digits of
// each), 99 when none holds a digit.
int maxElementNumber(const QStringList& names);

// The user's temporary folder for position drawings when the project names
// none: one folder for each project database (server, port, database), so that
// two projects never share a position's drawing file.
QString fallbackDrawingFolder(const QString& host, const QString& port, const QString& database);

// "Чертеж позиции открыт только для чтения: его редактирует <holder>…", with
// where the user's inserted elements and drawing edits go.
QString readOnlyDrawingText(const QString& holder);

// Module-wide values kept beside the context.
QString& rememberedPgDumpPath();
