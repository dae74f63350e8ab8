/*
 * Fills a place from columns 0 to 5 by number, so a select must keep that column order.
 */
#include "projects/ElementPlace.h"

#include "core/Sql.h"

void readElementPlace(const sql::Result& r, int row, ElementPlace* place)
{
    place->element_id = r.toInt(row, 0, -1);
    place->name = r.text(row, 1);
    place->x = r.toDouble(row, 2);
    place->y = r.toDouble(row, 3);
    place->z = r.toDouble(row, 4);
    place->h = r.toDouble(row, 5);
}
