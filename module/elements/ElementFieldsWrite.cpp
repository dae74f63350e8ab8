#include "elements/ElementFieldsWrite.h"

#include "core/NameLimits.h"
#include "core/ServerRefusal.h"
#include "elements/StoredElementRows.h"

#include <QStringList>

ElementFieldsWrite writeElementFields(PGconn* conn, const ElementKey& element, qint64 readVersion,
                                      const QString& name, const QVector<ElementField>& fields)
{
    ElementFieldsWrite out;
    if (fields.isEmpty()) {
        out.outcome = ElementFieldsWrite::Written;
        out.version = readVersion;
        return out;
    }
    // A name longer than a label, a report cell or a file name carries is never stored.
    for (const ElementField& field : fields) {
        const int length = field.value.toString().size();
        if (field.column == QLatin1String("element_name") && length > kNameLimit) {
            out.outcome = ElementFieldsWrite::Failed;
            out.refusedUnsent = true;
            out.message = QStringLiteral("Имя не изменено: ") + tooLongText(QStringLiteral("имя элемента")) +
                          QStringLiteral(" (в нем %1)").arg(length);
            return out;
        }
    }
    QStringList assignments;
    QVector<QVariant> params;
    for (const ElementField& field : fields) {
        params.append(field.value);
        assignments << QStringLiteral("%1 = $%2").arg(sql::identifier(conn, field.column)).arg(params.size());
    }
    params << element.id << readVersion;
    out.row = sql::execParams(
        conn,
        QStringLiteral("UPDATE %1 SET %2 WHERE element_id = $%3 AND row_version = $%4 RETURNING type_id, "
                       "element_name, state_id, position_id, x, y, z, h, element_id, row_version")
            .arg(sql::identifier(conn, element.table), assignments.join(QStringLiteral(", ")))
            .arg(params.size() - 1)
            .arg(params.size()),
        params);
    if (out.row.tuplesOk() && out.row.rows() == 1) {
        out.outcome = ElementFieldsWrite::Written;
        out.version = out.row.text(0, 9).toLongLong();
        return out;
    }
    if (out.row.sqlState() == QLatin1String("23505")) {
        out.outcome = ElementFieldsWrite::NameTaken;
        out.message = QStringLiteral("Такое имя уже есть в базе данных");
    } else if (out.row.tuplesOk()) {
        out.outcome = ElementFieldsWrite::ChangedMeanwhile;
        const RowsRead<QHash<int, StoredElementRow>> stored = readStoredElementRows(conn, element.table, {element.id});
        if (!stored) {
            // Changed meanwhile, and what it holds now cannot be read: the refusal is said, not "deleted".
            out.message = QStringLiteral("Элемент %1 изменен другим пользователем; его значения сейчас не прочитаны "
                                         "из базы данных: %2").arg(name, stored.why());
            return out;
        }
        const auto now = stored->constFind(element.id);
        // Named as the database names it now: the user's field may hold a new name.
        out.message = changedByAnotherUserText(now == stored->cend() ? name : now->name,
                                               now == stored->cend() ? nullptr : &*now);
    } else {
        out.outcome = ElementFieldsWrite::Failed;
        // Said once the caller's transaction, if any, can still ask who holds what was waited for.
        out.refusedWords = conn ? writeRefusalText(conn, out.row) : QString();
        out.message = QStringLiteral("Не удалось сохранить элемент %1:\n%2").arg(name, out.refusedWords);
    }
    return out;
}
