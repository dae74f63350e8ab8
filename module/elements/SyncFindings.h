#pragma once

// The findings of one synchronisation run on the command line. The first few of each sort (a
// missing block, names that differ, another block definition) are printed as they stand; on a
// position of thousands of marks the rest would be thousands of lines that no one reads and that
// cost the command line more than the drawing, so past them a sort is only counted: one line per sort
// says how many were not printed, and at the end of the run one line names the file that lists
// every finding.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class SyncFindings
{
public:
    static constexpr int kShown = 5;

    // sort names the sort of finding as the summary says it ("не найдены в чертеже, вставлены");
    // message as printed.
    void report(const QString& sort, const QString& message);
    // report(sort, text.arg(a1)) or report(sort, text.arg(a1, a2)) (a2 given): past the printed few
    // the message goes into the list without being made, from the text's pieces read once.
    void report(const QString& sort, const QString& text, const QString& a1, const QString* a2 = nullptr);
    // One line per sort reported since the last call with more findings than were printed.
    void summarise();
    // The list of every finding written to listPath and named; nothing when every finding was printed.
    void finish(const QString& listPath);

    int count(const QString& sort) const { return m_counts.value(sort); }

private:
    // A text split at its places %1 (and %2), each piece as the list holds it; not usable for a
    // text whose message arg() would make otherwise (other places, blanks trimmed into an argument).
    struct Pieces {
        bool usable = false;
        QList<QByteArray> texts;   // one more than places
        QList<int> places;         // 0 for %1, 1 for %2
    };
    static Pieces split(const QString& text, int arguments);
    void append(const QByteArray& line);
    QHash<QString, Pieces> m_pieces;
    QHash<QString, int> m_counts;
    QStringList m_sorts;   // since the last summary, in the order first met
    QByteArray m_all;   // every finding, one a line, as the list file holds them
    int m_total = 0;
    bool m_held = false;
};
