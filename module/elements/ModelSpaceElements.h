#pragma once

#include "nrxdbgate/NrxDbGate.h"

#include <QMap>
#include <QString>

#include <functional>
#include <vector>

class ElementRecord;

// The entities of the working drawing's model space, read all at once so that
// a walk may append to model space; false when there is no drawing or its
// model space cannot be opened.
bool modelSpaceEntities(std::vector<NcDbObjectId>& ids);

// Calls visit with the element record of every block reference of model space,
// its state told by its colour among the states' colours given (read by the
// caller, who stops when they are refused); false, with "\nerror opening
// model_space" on the command line, when model space cannot be read.
bool forEachModelSpaceBlock(const QMap<QString, int>& stateColors,
                            const std::function<void(const NcDbObjectId& id, ElementRecord& record)>& visit);
// The same with records read as ElementRecord::identityFromBlockReference reads them.
bool forEachModelSpaceBlockIdentity(const std::function<void(const NcDbObjectId& id, ElementRecord& record)>& visit);
