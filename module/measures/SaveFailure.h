#pragma once

#include <QString>

class QWidget;

// Tells that data could not be written: "Ошибка базы данных" with
// "Не удалось сохранить данные:" and the message; always false, for the
// caller to return.
bool refuseSave(QWidget* parent, const QString& error);
