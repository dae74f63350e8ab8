#pragma once

#include <QString>
#include <functional>

class QWidget;

// Asks for a file ("Экспорт в csv", "*.csv") and writes the text into it as
// UTF-8; a failure shows "Не удалось записать файл:" with the path and the reason.
void exportCsvFile(QWidget* parent, const std::function<QString()>& text);
