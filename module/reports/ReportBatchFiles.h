#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The files of a batch report: one document per item in one folder, each
// path once, merged on request.
class ReportBatchFiles
{
public:
    explicit ReportBatchFiles(const QString& folder) : m_folder(folder) {}

    // The name without < > \ / " ' : ? * | , = (so that it stays a file
    // name in the folder).
    static QString cleanedName(const QString& name);

    // The path of an item's document: the cleaned name (the id when nothing
    // is left of it) with ".docx"; a path already taken in this batch gets
    // "_2", "_3" ... before ".docx".
    QString pathFor(const QString& name, int id);

    // Adds the path to the merge list once.
    void add(const QString& path);
    const QStringList& paths() const { return m_paths; }

private:
    QString m_folder;
    QSet<QString> m_taken;
    QStringList m_paths;
};
