#pragma once

#include "core/Sql.h"
#include "measures/KindInspectionRecord.h"

#include <QString>
#include <QStringList>
#include <limits>
#include <variant>
#include <vector>

// An inspection record whose kind columns are fields of the record named in
// one list: the load reads them in its order (after inspect_id, element_id
// and cycle_id) and the statements take them in the same order (after the
// element and cycle ids): whole numbers as they are, numbers as
// numberLiteral (a missing one, infinity, as NULL), texts as textLiteral.
template <class Record>
class ColumnBoundInspectionRecord : public KindInspectionRecord
{
public:
    using Column = std::variant<int Record::*, double Record::*, QString Record::*>;

protected:
    ColumnBoundInspectionRecord(const InspectionTableSpec& spec, std::vector<Column> columns)
        : KindInspectionRecord(spec), m_columns(std::move(columns))
    {
    }

    void readColumns(const sql::Result& r, int first) override
    {
        auto* self = static_cast<Record*>(this);
        int c = first;
        for (const Column& column : m_columns) {
            if (const auto* whole = std::get_if<int Record::*>(&column))
                self->**whole = r.toInt(0, c);
            else if (const auto* number = std::get_if<double Record::*>(&column))
                // A missing number stays missing (infinity), never 0.
                self->**number = r.isNull(0, c) ? std::numeric_limits<double>::infinity() : r.toDouble(0, c);
            else
                self->*std::get<QString Record::*>(column) = r.text(0, c);
            ++c;
        }
    }

    QStringList statementValues() const override
    {
        const auto* self = static_cast<const Record*>(this);
        QStringList values{QString::number(elementId), QString::number(cycleId)};
        for (const Column& column : m_columns) {
            if (const auto* whole = std::get_if<int Record::*>(&column))
                values << QString::number(self->**whole);
            else if (const auto* number = std::get_if<double Record::*>(&column))
                values << numberLiteral(self->**number);
            else
                values << textLiteral(self->*std::get<QString Record::*>(column));
        }
        return values;
    }

private:
    std::vector<Column> m_columns;
};
