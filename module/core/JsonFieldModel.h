#pragma once

#include <QString>

class QStandardItemModel;

// Appends one row per field of a JSON object: the field name (aligned right)
// and its value as text (aligned left; null as an empty text), in key order.
// Nothing for an empty text, a missing model or text that is not valid JSON.
void fillJsonModel(const QString& json, QStandardItemModel* model);
