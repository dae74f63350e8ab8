/*
 * Holds the module's commands as one list of names and handlers, and works out a row's host flags
 * from its name. loadModule walks the list by index, gives each entry that has a handler to
 * commandFlags and the same index to boundedCommandHandler, whose wrapper looks the handler up
 * again by that index when the command runs. The list must therefore keep its order and size once
 * loading has begun, which the const static ensures. A new command takes a row here, and a place
 * in commandFlags if the default flags do not suit it.
 */
#include "app/CommandTable.h"

#include "analytics/PositionCommands.h"

#include "contours/MapLegendForm.h"
#include "core/AdminCommands.h"
#include "core/CoreCommands.h"
#include "core/DrawingTakeOver.h"
#include "core/HelpCommand.h"
#include "core/ProjectFileCommands.h"
#include "elements/ElementCommands.h"
#include "elements/ElementRenumbering.h"
#include "elements/EnumeratorCommands.h"
#include "elements/SyncDbToDrawing.h"
#include "elements/SyncDrawingToDb.h"
#include "exchange/BackgroundDrawing.h"
#include "exchange/DrawingToPostgis.h"
#include "exchange/ImportElementsDialog.h"
#include "exchange/InspectionExport.h"
#include "exchange/InspectionImport.h"
#include "kinds/dm/DMCommands.h"
#include "kinds/geology/EGECatalogForm.h"
#include "kinds/geology/IGSGeologyImportDialog.h"
#include "kinds/ggs/GGSCommands.h"
#include "kinds/rp/RPCommands.h"
#include "kinds/ts/TSCommands.h"
#include "kinds/tsg/TSGCatalogForm.h"
#include "kinds/tsg/TSGCommands.h"
#include "kinds/tss/TSSCommands.h"
#include "maps/deformation/DeformationLinesForm.h"
#include "maps/deformation/DeformationMapForm.h"
#include "maps/deformation/SettlementsMapForm.h"
#include "maps/temperature/TemperatureMapCommands.h"
#include "maps/temperature/TemperatureProfileCommand.h"
#include "palettes/ElementListPalette.h"
#include "palettes/ElementMeasuresForm.h"
#include "palettes/ElementsInspectionsForm.h"
#include "palettes/ObjectInspector.h"
#include "palettes/PaletteRefresh.h"
#include "palettes/ProjectExplorer.h"
#include "palettes/ProjectSettingsPalette.h"
#include "projects/ProjectCommands.h"
#include "reports/ReportCommands.h"

#include <cstring>

namespace {

// Host command flags.
constexpr int kTransparent = 1;
// Two bits in one value, 2 and 4. The transparent bit 1 is not among them, so a command registered
// with this value alone is not transparent.
constexpr int kUsePickSetAndRedraw = 6;
// A bit apart from the lower three, so it can be joined to kTransparent: 1 | 8 gives 9.
constexpr int kUndoAdditions = 8;   // NCRX_CMD_UNDO_ADDITIONS

} // namespace

// The reference stays valid until the module is gone, and a row number means the same entry on
// every call, so callers may keep references to entries, as loadModule does in its loop.
const std::vector<CommandEntry>& commandTable()
{
    // Built on the first call, so the set-up order of static objects in other sources does not
    // matter. The place in the list is the row number: VELKA_PROJECT_SETTINGS is row 2 and runs
    // through boundedCommand<2>. Each handler must convert to void (*)(), so it takes no
    // arguments, and one that belongs to a class has to be static. A null handler is allowed: its
    // row keeps its number, and loadModule passes over it.
    static const std::vector<CommandEntry> table = {
        {"HELLOQTMODALDLG", &cmdHelloQtModalDlg},
        {"HELLOQTPALETTE", &cmdHelloQtPalette},
        {"VELKA_PROJECT_SETTINGS", &cmdProjectSettings},
        {"VELKA_LOADPROJECT", &cmdLoadProject},
        {"VELKA_NEW_PROJECT", &cmdNewProject},
        {"VELKA_SAVEPROJECT", &cmdSaveProject},
        {"VELKA_SAVEPROJECT_AS", &cmdSaveProjectAs},
        {"VELKA_PROJECT_EXPLORER", &cmdProjectExplorer},
        {"VELKA_SYNC_DWG_DB", &syncDrawingToDatabase},
        {"VELKA_SYNC_DB_DWG", &cmdSyncDbToDrawing},
        {"VELKA_ELEMENT_LIST", &cmdElementList},
        {"VELKA_INSERT_DM", &cmdInsertDm},
        {"VELKA_INSERT_DMT", &cmdInsertDmt},
        {"VELKA_INSERT_DMGL", &cmdInsertDmgl},
        {"VELKA_INSERT_DMPV", &cmdInsertDmpv},
        {"VELKA_INSERT_DM_ENUMERATOR", &cmdInsertDmEnumerator},
        {"VELKA_INSERT_TS", &cmdInsertTs},
        {"VELKA_INSERT_TT", &cmdInsertTt},
        {"VELKA_INSERT_TS_ENUMERATOR", &cmdInsertTsEnumerator},
        {"VELKA_INSERT_TSS", &cmdInsertTss},
        {"VELKA_INSERT_TSS_ENUMERATOR", &cmdInsertTssEnumerator},
        {"VELKA_ADMIN", &cmdAdmin},
        {"VELKA_INSERT_GGS", &cmdInsertGgs},
        {"VELKA_INSERT_GGS_ENUMERATOR", &cmdInsertGgsEnumerator},
        {"VELKA_INSERT_RPGL", &cmdInsertRpgl},
        {"VELKA_INSERT_RPGR", &cmdInsertRpgr},
        {"VELKA_INSERT_RPST", &cmdInsertRpst},
        {"VELKA_INSERT_RPVR", &cmdInsertRpvr},
        {"VELKA_INSERT_RP_ENUMERATOR", &cmdInsertRpEnumerator},
        {"VELKA_INSERT_IGS", &cmdInsertIgs},
        {"VELKA_INSERT_IGS_ENUMERATOR", &cmdInsertIgsEnumerator},
        {"VELKA_IMPORT_DM_MEASURE", &cmdImportDmMeasure},
        {"VELKA_IMPORT_TS_MEASURE", &cmdImportTsMeasure},
        {"VELKA_IMPORT_RP_MEASURE", &cmdImportRpMeasure},
        {"VELKA_IMPORT_TSS_MEASURE", &cmdImportTssMeasure},
        {"VELKA_IMPORT_GGS_MEASURE", &cmdImportGgsMeasure},
        {"VELKA_IMPORT_ELEMENTS", &cmdImportElements},
        {"VELKA_DEFORMATION_MAP", &deformationMapCommand},
        {"VELKA_TEMPERATURE_MAP", &cmdTemperatureMap},
        {"VELKA_TEMP_DIFF_MAP", &cmdTempDiffMap},
        {"VELKA_TEMP_DIFF_PROFILE", &temperatureDiffProfileCommand},
        {"VELKA_TEMPERATURE_PROFILE", &temperatureProfileCommand},
        {"VELKA_MAP_LEGEND", &cmdMapLegend},
        {"VELKA_EGE", &cmdEge},
        {"VELKA_OBJECT_INSPECTOR", &ObjectInspectorToggle},
        {"VELKA_ALIGN_BY_UCS", &cmdAlignByUcs},
        {"VELKA_ALIGN_LABELS_BY_UCS", &cmdAlignLabelsByUcs},
        {"VELKA_ALIGN_BY_VP", &cmdAlignByVp},
        {"VELKA_REPORTS", &cmdReports},
        {"VELKA_MASK_ATTRIBUTES", &cmdMaskAttributes},
        {"VELKA_ABOUT", &cmdAbout},
        {"VELKA_POSITION_PROPS", &positionPassportCommand},
        {"VELKA_SETTLEMENTS", &settlementsCommand},
        {"VELKA_POSITION_ADD_DM_PROFILE", &addDeformationProfileCommand},
        {"VELKA_POSITION_ADD_TS_PROFILE", &addThermalProfileCommand},
        {"VELKA_POSITION_ADD_CONTOUR", &addContourCommand},
        {"VELKA_POSITION_DRAW", &drawPositionCommand},
        {"VELKA_TAKE_DRAWING", &cmdTakeDrawing},
        {"VELKA_POSITION_SUMMARY", &positionSummaryCommand},
        {"VELKA_GET_UCS", &cmdGetUcs},
        {"VELKA_SET_UCS", &cmdSetUcs},
        {"VELKA_RENUM", &ElementRenumbering::run},
        {"VELKA_DWG_TO_PG", &cmdDrawingToPostgis},
        {"VELKA_DWG_BACKGROUND", &cmdDrawingBackground},
        {"VELKA_DEF_LINES_PROFILE", &defLinesProfileCommand},
        {"VELKA_ELEMENT_INSPECTIONS", &showElementsInspectionsForm},
        {"VELKA_ELEMENT_MEASURES", &showElementMeasuresForm},
        {"VELKA_TSG_CATALOG", &cmdTsgCatalog},
        {"VELKA_INSERT_TSGV", &cmdInsertTsgv},
        {"VELKA_INSERT_TSGN", &cmdInsertTsgn},
        {"VELKA_INSERT_TSGVN", &cmdInsertTsgvn},
        {"VELKA_INSERT_TSG_ENUMERATOR", &cmdInsertTsgEnumerator},
        {"VELKA_IMPORT_TSG_MEASURE", &cmdImportTsgMeasure},
        {"VELKA_DEFORMATION_PREDICTION", &cmdDeformationPrediction},
        {"VELKA_HELP", &cmdHelp},
        {"VELKA_DB_BACKUP", &cmdDbBackup},
        {"VELKA_IMPORT_INSPECTIONS", &cmdImportInspections},
        {"VELKA_IMPORT_GEOLOGY", &cmdImportGeology},
        {"VELKA_EXPORT_INSPECTIONS", &cmdExportInspections},
        {"VELKA_AUDIT_LOG", &cmdAuditLog},
    };
    return table;
}

// Goes by the name alone, not by the handler. A command renamed in the table has to be renamed
// here too, because a name that matches nothing falls through to plain kTransparent without any
// sign. The name must not be null, as strcmp reads it.
int commandFlags(const CommandEntry& entry)
{
    // Compares the text rather than the pointers, since equal literals in two places need not
    // share an address. This command returns before the list below is searched, so it gets 6 and
    // neither the transparent nor the undo bit.
    if (std::strcmp(entry.name, "VELKA_OBJECT_INSPECTOR") == 0)
        return kUsePickSetAndRedraw;
    // The maps, profiles, diagrams and the legend only add entities to the drawing (no rows of
    // their own): U takes each back whole.
    static const char* const kOnlyAdding[] = {"VELKA_DEFORMATION_MAP",     "VELKA_TEMPERATURE_MAP",     "VELKA_TEMP_DIFF_MAP",
                                              "VELKA_TEMP_DIFF_PROFILE",   "VELKA_TEMPERATURE_PROFILE", "VELKA_MAP_LEGEND",
                                              "VELKA_SETTLEMENTS",         "VELKA_DEF_LINES_PROFILE"};
    // VELKA_MAP_LEGEND is found here and gets 9, while VELKA_EGE matches no name and gets 1. A
    // command that also writes database rows does not belong in the list: U would take back its
    // entities but leave those rows.
    for (const char* name : kOnlyAdding)
        if (std::strcmp(entry.name, name) == 0)
            return kTransparent | kUndoAdditions;
    return kTransparent;
}
