#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The row a form loaded, column by column, as the form would write it if the
// user touched nothing. On save only the columns whose value the user changed
// are written: a field left alone keeps the stored value whatever it shows (a
// NULL stays NULL, an unset device stays unset, a long decimal keeps its
// digits), and a form changed nowhere writes nothing.
//
// The values are statement texts (literals, NULL, numbers as written); the
// form gives them as it would for a full write. Since a door may fill a field
// between the load and the showing (a passport preselecting its element's
// state), what the form would write is taken again when it is first shown.
class LoadedRow : public QObject
{
public:
    using Values = std::function<QStringList()>;

    // Remembers `values()` now and when `form` is first shown; `columns` name
    // the values in order.
    void remember(QWidget* form, const QStringList& columns, const Values& values);
    bool isRemembered() const { return m_remembered; }
    // Takes what the form would write now as what it loaded (after a write).
    void rememberAgain();

    // The columns whose value in `values` differs from the remembered one,
    // each with its new value; every column while nothing is remembered.
    QList<QPair<QString, QString>> changes(const QStringList& values) const;

    // "UPDATE <table> SET <column> = <value>, … WHERE <key>" of the changes;
    // empty when nothing changed.
    static QString updateSql(const QString& table, const QList<QPair<QString, QString>>& changes,
                             const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList m_columns;
    QStringList m_values;
    Values m_read;
    bool m_remembered = false;
};

// The columns whose value in `now` differs from the one in `loaded`, each with
// its value in `now`: what a form that keeps a loaded record writes.
QList<QPair<QString, QString>> changedColumns(const QStringList& columns, const QStringList& loaded,
                                              const QStringList& now);

// The column names of "a, b , c": each trimmed.
QStringList columnNames(const QString& list);
