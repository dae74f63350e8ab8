/*
 * Finds which columns of a form's row changed since it was loaded and builds an UPDATE of just
 * those. The remembered values come from the form's own function, called on loading, at the first
 * showing and after a write; saving compares the current values with them by position.
 */
#include "core/LoadedRow.h"

#include <QEvent>
#include <QWidget>

void LoadedRow::remember(QWidget* form, const QStringList& columns, const Values& values)
{
    m_columns = columns;
    m_read = values;
    rememberAgain();
    if (form && !form->isVisible())
        form->installEventFilter(this);
}

void LoadedRow::rememberAgain()
{
    // Needs the function that remember() stored: calling an empty std::function throws.
    m_values = m_read();
    m_remembered = true;
}

bool LoadedRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // Only the first showing counts: on a later one the user's edits would be taken for loaded
        // values. The filter runs before the form's own showEvent.
        watched->removeEventFilter(this);
        if (m_remembered)
            rememberAgain();
    }
    return false;
}

QList<QPair<QString, QString>> LoadedRow::changes(const QStringList& values) const
{
    return changedColumns(m_columns, m_remembered ? m_values : QStringList(), values);
}

QList<QPair<QString, QString>> changedColumns(const QStringList& columns, const QStringList& loaded,
                                              const QStringList& now)
{
    QList<QPair<QString, QString>> changed;
    for (int i = 0; i < columns.size() && i < now.size(); ++i) {
        // A column without a loaded value counts as changed: loaded {1} and now {1, 2} give the
        // second column with 2.
        if (i >= loaded.size() || now[i] != loaded[i])
            changed.append({columns[i], now[i]});
    }
    return changed;
}

QString LoadedRow::updateSql(const QString& table, const QList<QPair<QString, QString>>& changes, const QString& key)
{
    if (changes.isEmpty())
        return QString();
    QStringList assignments;
    for (const auto& change : changes)
        assignments << change.first + QStringLiteral(" = ") + change.second;
    // Values and key go in as they are, so they must already be valid SQL, with texts quoted.
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ") + key;
}

QStringList columnNames(const QString& list)
{
    // An empty list gives one empty name, not an empty result.
    QStringList names = list.split(QLatin1Char(','));
    for (QString& name : names)
        name = name.trimmed();
    return names;
}
