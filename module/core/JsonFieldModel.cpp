/*
 * Lists the top-level fields of a JSON object as rows of read-only items, added after those the
 * model already holds.
 */
#include "core/JsonFieldModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>

void fillJsonModel(const QString& json, QStandardItemModel* model)
{
    if (json.isEmpty() || !model)
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return;
    // Valid JSON that is an array gives an empty object here, so no row is added.
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto* key = new QStandardItem(it.key());
        key->setEditable(false);
        key->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A nested object or array has no string form as a variant and shows as empty text.
        auto* value = new QStandardItem(it.value().toVariant().toString());
        value->setEditable(false);
        value->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        model->appendRow({key, value});
    }
}
