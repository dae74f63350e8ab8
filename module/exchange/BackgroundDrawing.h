#pragma once

#include <QSet>
#include <QString>

class NcDbDatabase;
class NcDbEntity;
class QWidget;

// Moves the whole drawing onto one layer as a background plan: model space,
// the entities of the block definitions and every block reference take that
// layer with the colour ByLayer, keeping the line type they showed.

// How often a walk over n items moves its progress bar: n / 10, or 2 below 1.
int backgroundProgressInterval(int n);

// Restyles one entity opened for write: a "ByLayer" line type made explicit
// from its old layer, colour ByLayer, the target layer (hidden layers
// refused), constant width 0 for light polylines.
void applyBackgroundStyle(NcDbDatabase* db, NcDbEntity* entity, const QString& layer);

// Restyles the entities of a block definition and of the definitions its
// references name; each definition once per run (done holds the names
// restyled so far, compared without regard to case).
void restyleBlockDefinition(NcDbDatabase* db, const QString& name, const QString& layer, QSet<QString>& done);

// Every named definition (names without "*") with a progress dialog.
void restyleAllBlockDefinitions(NcDbDatabase* db, const QString& layer, QWidget* parent, QSet<QString>& done);

// The direct references of every definition but model and paper space.
void restyleBlockReferences(NcDbDatabase* db, const QString& layer);

// The model-space walk with its progress dialog; false when model space could not be opened.
bool restyleModelSpace(NcDbDatabase* db, const QString& layer, QWidget* parent);

// The command VELKA_DWG_BACKGROUND.
void cmdDrawingBackground();
