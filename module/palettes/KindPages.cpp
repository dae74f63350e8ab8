/*
 * Keeps two tables of page factories, one for inspectors and one for passports, both keyed by
 * element table name. A page is built by finding the key's table and calling its factory; a table
 * without one gives null, which callers have to test. The mapping from block kind index to family
 * is a fixed switch that does not consult these tables.
 */
#include "palettes/KindPages.h"

#include <QDialog>
#include <QHash>
#include <QWidget>

namespace kindpages {
namespace {

QHash<QString, InspectorFactory>& inspectors()
{
    // Built on the first call, so a registration cannot arrive before the table exists.
    static QHash<QString, InspectorFactory> map;
    return map;
}

QHash<QString, PassportFactory>& passports()
{
    static QHash<QString, PassportFactory> map;
    return map;
}

} // namespace

void registerInspector(const QString& elementTable, InspectorFactory factory)
{
    inspectors().insert(elementTable, std::move(factory));
}

void registerPassport(const QString& elementTable, PassportFactory factory)
{
    passports().insert(elementTable, std::move(factory));
}

void unregisterAll()
{
    inspectors().clear();
    passports().clear();
}

bool hasInspector(const QString& elementTable) { return inspectors().contains(elementTable); }

QWidget* makeInspector(const ElementKey& element, const ElementRecord& record, NcDbObjectId blockId)
{
    const auto it = inspectors().constFind(element.table);
    return it == inspectors().constEnd() ? nullptr : (*it)(element.id, record, blockId);
}

QDialog* makePassport(const ElementKey& element, QWidget* parent)
{
    const auto it = passports().constFind(element.table);
    return it == passports().constEnd() ? nullptr : (*it)(parent, element.id);
}

QStringList passportTables()
{
    QStringList tables = passports().keys();
    // QHash returns its keys in no fixed order; sorting gives a stable list.
    tables.sort();
    return tables;
}

QString inspectorFamilyOfKind(int kindIndex)
{
    // Several indexes share one family: 0, 11, 12 and 13 all give "DM". An unlisted index gives an
    // empty string, which differs from the "NONE" of 9999.
    switch (kindIndex) {
    case 0: case 11: case 12: case 13: return QStringLiteral("DM");
    case 2: case 14: return QStringLiteral("TS");
    case 3: return QStringLiteral("GGS");
    case 5: case 18: case 19: return QStringLiteral("TSG");
    case 8: case 9: case 10: case 21: return QStringLiteral("RP");
    case 15: case 20: return QStringLiteral("TSS");
    case 17: return QStringLiteral("IGS");
    case 9999: return QStringLiteral("NONE");
    default: return QString();
    }
}

} // namespace kindpages
