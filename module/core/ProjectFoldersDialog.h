#pragma once

#include <QDialog>
#include <QVector>

class QLineEdit;

// One folder a project file names that this computer lacks.
struct MissingProjectFolder
{
    QString objectName;  // of its field: "WorkDir", "TempDir", "TemplateDir"
    QString caption;     // "Рабочая папка проекта"...
    QString named;       // what the file names
    QString proposal;    // the folder offered instead, beside the project file
};

// Asks once, for all of them, where the missing folders are to be on this
// computer; each field starts at its proposal and has a folder chooser.
// "Открыть проект" (the default button) accepts, "Отмена" rejects.
class ProjectFoldersDialog : public QDialog
{
    Q_OBJECT
public:
    ProjectFoldersDialog(QWidget* parent, const QString& projectFile, const QVector<MissingProjectFolder>& missing);

    // The folder given for the i-th missing folder (as passed in).
    QString chosen(int i) const;

private:
    void followWorkFolder();

    QVector<QLineEdit*> m_fields;
    bool m_tempTyped = false;  // the temporary folder typed by the user: it no longer follows the work folder
};
