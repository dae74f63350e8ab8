/*
 * Exports text to a file in a fixed order: a refused read ends it, then the path is asked, then
 * the text is built and written.
 */
#include "maps/CsvExport.h"

#include "core/FormReadRefusal.h"
#include "core/SaveFileName.h"
#include "core/WholeFile.h"

#include <QMessageBox>

void exportCsvFile(QWidget* parent, const FormRowsRead& values, const std::function<QString()>& text)
{
    if (values.refusedSaying(parent))
        return;
    const QString path = askSaveFileName(parent, QStringLiteral("Экспорт в csv"), QString(), QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    QString reason;
    // The text is built only here, so a cancelled file dialog never runs the callback.
    if (!wholefile::write(path, text().toUtf8(), &reason))
        QMessageBox::warning(parent, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось записать файл:\n%1\n%2").arg(path, reason));
}
