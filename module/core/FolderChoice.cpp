/*
 * Lets the user pick folders for line edits through the host's dialog. The three project buttons
 * share chooseFolderInto() and differ in caption, target field and starting folder.
 */
#include "core/FolderChoice.h"

#include "nrxhostgate/hostfiledialogs.h"

#include <QAbstractButton>
#include <QLineEdit>

void chooseFolderInto(QWidget* parent, QLineEdit* field, const QString& caption, const QString& start)
{
    const QString folder = hostGetExistingDirectory(parent, caption, start,
                                                    QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // setText() emits textChanged but not textEdited, so code that must notice a chosen folder has
    // to listen to the former.
    if (!folder.isEmpty())
        field->setText(folder);
}

void connectProjectFolderChoices(QWidget* form, const ProjectFolderChoices& c)
{
    // The struct is captured by copy because the caller's may be gone by the time of a click; the
    // widgets it points to must outlive the connection. The form as context object ends the
    // connection when it is destroyed.
    QObject::connect(c.workButton, &QAbstractButton::clicked, form, [form, c] {
        chooseFolderInto(form, c.work, QStringLiteral("Рабочая папка проекта"),
                         c.work->text().isEmpty() ? QStringLiteral("/work") : c.work->text());
    });
    QObject::connect(c.tempButton, &QAbstractButton::clicked, form, [form, c] {
        chooseFolderInto(form, c.temp, QStringLiteral("Временные файлы проекта"),
                         c.temp->text().isEmpty() ? QStringLiteral("/temp") : c.temp->text());
    });
    QObject::connect(c.templateButton, &QAbstractButton::clicked, form, [form, c] {
        chooseFolderInto(form, c.templates, QStringLiteral("Папка шаблонов проекта"),
                         c.templates->text().isEmpty() ? QStringLiteral("/work") : c.work->text());
    });
}
