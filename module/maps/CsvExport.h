#pragma once

#include <QString>
#include <functional>

class FormRowsRead;
class QWidget;

// Asks for a file ("Экспорт в csv", "*.csv") and writes the text into it as
// UTF-8; a failure shows "Не удалось записать файл:" with the path and the reason.
// The values come from the form's last read of its rows (`values`): when it
// was refused, that is said again over parent and neither a file is asked
// nor one written (an empty table is no export of rows that exist).
void exportCsvFile(QWidget* parent, const FormRowsRead& values, const std::function<QString()>& text);
