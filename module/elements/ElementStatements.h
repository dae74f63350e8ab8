#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

class ElementRecord;

// The statements that read and write an element's two rows. Texts go in as
// escaped literals, numbers as plain decimals; everything else is fixed text.
// A kind without tables gives empty statements.
namespace elementsql {

// The element table and the props table of a kind ("" for kinds without tables).
QString elementTable(int kind);
QString propsTable(int kind);
bool isTsgKind(int kind);

// Reals as fixed-point with nine decimals, the text QString::number(value,
// 'f', 9) gives; appendReal adds it to a text without a string of its own.
QString real(double value);
void appendReal(QString& out, double value);
// A real of an element row's statement: real(value), or NULL for a value the
// record does not hold (NaN, as a NULL is read), never the text "nan".
QString realOrNull(double value);
// The number the server stores from the text of real(value): what a real
// sent in binary must be to be stored as if sent as that text.
double storedReal(double value);

// Replaces %1..%n in one pass: an argument is never read again as a placeholder.
QString substitute(const QString& pattern, const QStringList& args);

QString load(int kind, int elementId);
// The same columns for every element of a position.
QString loadOfPosition(int kind, int positionId);
// The element INSERT with the given height and position; TSG kinds also take
// e and the catalogue id, and the state given.
QString elementInsert(PGconn* conn, const ElementRecord& r, double height, int position, double e, int catalog,
                      const QString& tsgState);
QString propsInsert(PGconn* conn, const ElementRecord& r, int elementId);
// updateInDb (plain) or updateInDbWithPosition.
QString elementUpdate(PGconn* conn, const ElementRecord& r, int elementId, bool withPosition);
QString propsUpdate(PGconn* conn, const ElementRecord& r, int elementId);

} // namespace elementsql
