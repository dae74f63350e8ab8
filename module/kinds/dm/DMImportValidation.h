#pragma once

#include "measures/ElementCyclePair.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <libpq-fe.h>

#include <cstddef>
#include <vector>

class DMMeasure;
class KindMeasure;

// The result of checking one imported measurement against the mark's previous
// measurement and its position's criterion.
enum DMValidationState : int {
    DMValidationUnknown = 0,       // "Неизвестно": not validated
    DMValidationCorrect = 1,       // "Корректно"
    DMValidationExceeded = 2,      // "Превышение значения"
    DMValidationNoComparison = 3,  // "Нет данных сравнения"
    DMValidationNoCriterion = 4,   // "Не задан критерий"
    DMValidationError = 5,         // not checked: see dmVerdictText
    // The earlier measurement could not be read (the server refused, a wait
    // ran out): not checked, never taken for "no data".
    DMValidationUnread = 6,
};

QString dmValidationText(int state);

// The verdict shown for a record: dmValidationText, except that a record that
// could not be checked says why (no mark of that name, no position, no value)
// instead of an unknown error.
QString dmVerdictText(const DMMeasure& record);
// dmVerdictText, and for a record whose reads were refused why (its unreadWhy,
// naming who holds the table): the verdict of the preview's row and of the
// import's question.
QString dmVerdictWithWhy(const DMMeasure& record);

// Validates records of one import: each validation reads the position's
// criterion and runs one query for the previous measurement. The criteria are
// kept for one pass (clearCache starts the next).
class DMImportValidator
{
public:
    DMImportValidator(PGconn* conn, const QMap<int, QList<int>>* elementsByPosition);

    // Once a read of the pass failed (a lock held beyond the bound, the
    // server gone) every record that needs the database is DMValidationUnread
    // without asking it again: one failure is waited for once.
    int validate(const DMMeasure* record);
    // Reads the previous measurements of the records' marks and cycles, many
    // pairs to a statement, so that validating them asks the server nothing
    // more in this pass; a failure of it is the pass's failure (validate says so).
    void prefetch(const QList<DMMeasure*>& records);
    // The first position (ascending id) whose marks hold the element, or -1.
    int positionOfElement(int elementId);
    // Forgets the criteria, the position index and a failed read (the marks or the database may have changed).
    void clearCache();
    // Gives back what the pass held for its rows (the position index, the
    // previous measurements) once every row has its verdict; the criteria and
    // a failed read are kept. A row checked later reads what it needs again.
    void releaseRows();
    // Why the failed read of this pass was refused, naming who holds the table; empty while none failed.
    const QString& unreadWhy() const { return m_unreadWhy; }

private:
    PGconn* m_conn;
    const QMap<int, QList<int>>* m_elementsByPosition;
    // Each element's position, sorted by element then position: 8 bytes an
    // element, where a hash took a node of its own.
    struct ElementPosition
    {
        int element;
        int position;
        bool operator<(const ElementPosition& other) const
        {
            return element != other.element ? element < other.element : position < other.position;
        }
    };
    std::vector<ElementPosition> m_positionOf;
    bool m_indexed = false;
    QHash<int, double> m_limitOf;  // position -> its bound in centimetres as entered; NaN: no criterion
    // The previous measurement of an element and a cycle, read as a number
    // once: a pair without one (or with a text that is no number) has none.
    // Kept in arrays sorted by the pair, side by side (the pairs, their
    // values, whether each was found): a file of 300,000 lines asks for as
    // many pairs, each of which a hash would hold in a node of its own, and
    // one array of entries in 24 bytes (padded) where these take 16 and a bit.
    std::vector<quint64> m_previousPairs;
    std::vector<double> m_previousValues;
    std::vector<bool> m_previousFound;
    // Reads the previous measurements of those pairs (sorted) into their entries.
    void readPrevious(const quint64* pairs, size_t count);
    // Where the pair's entry stands, or -1 when it was never asked for.
    std::ptrdiff_t previousOf(quint64 pair) const;
    bool m_unread = false;  // a read of this pass failed
    QString m_unreadWhy;
};

// "Всего: … | Без данных: … | Верифицированных: … (валидных …, с вопросом при
// импорте …: <verdict> <n>)" over the records; incomplete records get their
// valid flag cleared.
// The records are the import's own, each a DMMeasure: read where they are, not copied into a list of their kind.
QString dmImportSummary(const QList<KindMeasure*>& records);
