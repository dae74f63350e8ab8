#pragma once

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// A sweep of the sources: every file under the given folders of the source
// tree that makes calls of a kind is listed, in a list kept in the tests,
// with how many it makes and the class of each; a file that is not listed,
// or makes more or fewer calls, fails the sweep until it is said what the
// new place reads.
namespace sourcesweep {

// How many matches of the pattern each *.cpp and *.h file under the roots
// holds, by its path from the source tree.
QMap<QString, int> countedCalls(const QRegularExpression& call, const QStringList& roots);

// The matches of the pattern in one line.
int callsIn(const QRegularExpression& call, const QString& line);

struct List
{
    QSet<QString> classes;      // named in the legend ("# name   what it is")
    QMap<QString, int> counts;  // by path
    QStringList faults;         // lines that do not read
};

// The list at the path from the source tree: "path n: class n, class n".
List readList(const QString& path);

// How the sources and the list differ, one line a file; empty when they agree.
QStringList differences(const QMap<QString, int>& found, const List& list);

} // namespace sourcesweep
