#pragma once

#include <QString>

class QAbstractButton;
class QLineEdit;
class QWidget;

// The host's folder dialog (folders only, links not resolved) with the
// caption, started in `start`; the chosen folder goes into the field, a
// cancelled choice leaves it.
void chooseFolderInto(QWidget* parent, QLineEdit* field, const QString& caption, const QString& start);

// The buttons of a project's working, temporary and template folders and the
// fields they fill.
struct ProjectFolderChoices
{
    QAbstractButton* workButton;
    QLineEdit* work;
    QAbstractButton* tempButton;
    QLineEdit* temp;
    QAbstractButton* templateButton;
    QLineEdit* templates;
};

// Each button chooses its field's folder with the folder's caption, started
// in the folder the field holds ("/work", "/temp" while empty); the template
// folder's, once filled, starts in the working folder.
void connectProjectFolderChoices(QWidget* form, const ProjectFolderChoices& choices);
