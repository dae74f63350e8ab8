#pragma once

// The measurement import of every kind, for the checks and benchmarks that
// run each of them over a position of a given size: the import's command,
// the statements that make the position, a file in the kind's default
// template naming every mark once a cycle, and the kind's dialog.
//
// The position (position_id 1) holds `marks` marks of the kind, each with a
// measurement in cycle 0 (1-10 Jan 2023); cycles 1..`cycles` follow, ten days
// each, and the file has a line a mark in each of them. Device "SN1" and
// performer 1 are there.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class MeasureImportDialog;
class QDate;

struct MeasureImportKindCase
{
    const char* command;    // the command of the command table that opens the import
    const char* measTable;  // the table it writes
    // The kind's elements and their measurements in cycle 0; "{marks}" the
    // number of marks, "{digits}" the digits of their numbers.
    QString elementsSql;
    QString header;  // the file's lines before the first data line
    // A data line of mark `name` measured on `day`; `i` varies the values.
    std::function<QString(const QString& name, const QDate& day, int i)> line;
    QString namePrefix;
    std::function<MeasureImportDialog*()> makeDialog;

    // Every statement making the position, its marks and the cycles.
    QString setup(int marks, int cycles) const;
    // The file: a line a mark for each of cycles 1..`cycles`.
    QByteArray file(int marks, int cycles) const;
    // The name of mark `number` (1-based) in a position of `marks`.
    QString markName(int number, int marks) const;
};

// One case for each kind whose measurements are imported from a file.
const std::vector<MeasureImportKindCase>& measureImportKindCases();

// The commands of the command table that import measurements of a kind
// ("VELKA_IMPORT_<KIND>_MEASURE"), in the table's order.
QStringList measureImportCommands();
