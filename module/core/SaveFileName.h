#pragma once

#include <QString>

class QWidget;

// The host's save dialog for a file of a known kind. A chosen name that does
// not end in a suffix of the chosen filter (the first filter when the caller
// does not track the choice) gets that filter's first suffix, as the save
// dialogs of office programs do: "Отчет" becomes "Отчет.docx", and so does
// "Отчет 01.02.2026". A filter that admits any name ("*", "*.*") adds
// nothing. When the suffix is added and a file of that name exists, the user
// is asked before it is replaced ("Нет" counts as cancelled). Empty when the
// dialog is cancelled.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter = nullptr);

// The rule above for a name already chosen: `filter` is one filter of a
// dialog ("Документ Word (*.docx)", "*.csv") or a list of them separated by
// ";;", of which the first counts.
QString withFilterSuffix(const QString& path, const QString& filter);
