#include "core/FolderChoice.h"

#include "nrxhostgate/hostfiledialogs.h"

#include <QLineEdit>

void chooseFolderInto(QWidget* parent, QLineEdit* field, const QString& caption, const QString& start)
{
    const QString folder = hostGetExistingDirectory(parent, caption, start,
                                                    QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        field->setText(folder);
}
