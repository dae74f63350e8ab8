#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <libpq-fe.h>
#include <vector>

// Logs of geology wells from a CSV file, one well per line:
// name; drilling date; elevation; code; thickness; code; thickness; ...

struct GeologyImportLayer
{
    int ege_id = -1;
    double depth_from = 0;
    double depth_to = 0;
    double thickness = 0;
    QString code;
};

// Well names and EGE codes, trimmed and lower-cased, to their ids (the first
// of each name in the order the database gave them).
struct GeologyImportLookups
{
    QHash<QString, int> wells;
    QHash<QString, int> codes;
    static QString key(const QString& text) { return text.trimmed().toLower(); }
    void addWell(const QString& name, int id) { if (!wells.contains(key(name))) wells.insert(key(name), id); }
    void addCode(const QString& code, int id) { if (!codes.contains(key(code))) codes.insert(key(code), id); }
};

class GeologyImportWell
{
public:
    explicit GeologyImportWell(const GeologyImportLookups& lookups = GeologyImportLookups()) : m_lookups(lookups) {}

    // True when the line gave at least one layer.
    bool parseRow(const QString& line, const QString& separator);
    void addLayer(const QString& code, double thickness);
    // Finds the well and the layers' EGE; false when the well was not found
    // (the caller reports it).
    bool resolveIds();
    bool isValid() const;
    // Why the line cannot be imported (its fault, the well or a code not
    // found); empty for a valid line.
    QString refusal() const;
    // The statements replacing the well's geology, each with its values as
    // parameters: nothing of the file reaches the server as SQL text.
    struct Statement
    {
        QString text;
        QVector<QVariant> params;
    };
    QVector<Statement> statements() const;
    // The same statements with their values written in, for the transcript
    // of a well the server refused.
    QString buildSql() const;

    QString name;
    int element_id = -1;
    double elevation = 0;
    bool hasElevation = false;
    QDate drillingDate;  // invalid: the stored date is kept
    // Why a date written in the line was not read; empty when it was.
    QString dateNote;
    QVector<GeologyImportLayer> layers;
    // Why the line cannot be imported, naming its cell; empty when it can.
    QString fault;
    // The line's number in the file (1 for the first), 0 when unknown.
    int lineNumber = 0;

private:
    GeologyImportLookups m_lookups;
};

bool isGeologyHeaderLine(const QString& line, const QString& separator);

// The deepest a well's layers may reach, metres: a file claiming more holds
// an error, not a well.
constexpr double kMaxGeologyDepth = 10000;

// Refuses every line of a well the file names more than once (in any letter
// case): which of them is meant only the file's author can tell.
void refuseRepeatedWells(const std::vector<GeologyImportWell*>& wells);

// A well the server refused, with the reason in words; "COMMIT" as the
// statement when nothing at all was written (the commit failed, or the
// server itself failed midway and the import stopped).
struct GeologyImportFailure
{
    QString error;
    QString statement;
    QString well;   // "C-4 (строка 5)"
};

// Writes the wells in one transaction, each inside its own savepoint: a well
// the server refuses is left as it was and reported, the others go on; a
// failure of the server itself (no room, read-only, stopped) stops the import
// at once with nothing written. The
// count of written wells (0 when the final commit fails, which is reported too).
int writeGeologyWells(PGconn* conn, const QVector<const GeologyImportWell*>& wells,
                      QVector<GeologyImportFailure>* failures);
// The import's last line: what was written of the `chosen` wells, never
// "завершен" when nothing was.
QString geologyImportOutcome(int chosen, int written, const QVector<GeologyImportFailure>& failures);
