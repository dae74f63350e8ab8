#include "NcDbForeign.h"

NCRX_DEFINE_MEMBERS(NcDbForeignEntity, NcDbEntity)
NCRX_DEFINE_MEMBERS(NcDbForeignObject, NcDbObject)
