/*
 * Lets the user choose a palette and draws it as a legend table in the drawing. cmdMapLegend asks
 * for the point, sets the point, angle and scale on the form and runs it; OK calls drawLegend,
 * which passes them on to drawLegendTable. Those fields must therefore be set before the form is
 * run. The table is filled in unturned and rotated as the last step.
 */
#include "contours/MapLegendForm.h"

#include "core/DecimalValue.h"

#include "contours/ColorMapWidget.h"
#include "contours/LabelLayout.h"
#include "core/HostOutput.h"
#include "core/MapDrawing.h"
#include "core/ProjectContext.h"
#include "ui_MapLegendForm.h"

#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "NcDbTable.h"
#include "edprompts.h"
#include "mainwnd.h"
#include "ncedDrawing.h"
#include "qwinwidget.h"

#include <cmath>

LegendKind legendKindOfPalette(int id)
{
    const ProjectContext& ctx = projectContext();
    // A palette counts by its built-in id or by the id the project has set for that kind.
    // Deformation is tested first, so an id set for both kinds gives Deformation.
    if (id == LevelMap::Deformation || id == ctx.DeformationColormapID)
        return LegendKind::Deformation;
    if (id == LevelMap::Temperature || id == ctx.TemperatureColormapID || id == ctx.DynamicTemperatureColormapID)
        return LegendKind::Temperature;
    return LegendKind::Unknown;
}

const QString kDeformationLegendTitle = QStringLiteral("Величина вертикальных перемещений, мм");
const QString kTemperatureLegendTitle = QStringLiteral("Температура, %%dС");

QString legendBoundText(double value)
{
    // A level as the user entered it (-0.35, never "-0.3"), at least one place.
    const QString text = decimal::entered(value, 1);
    // 0 gets no sign and a negative value brings its own: 0 is written as 0.0.
    return value > 0 ? QLatin1Char('+') + text : text;
}

MapLegendForm::MapLegendForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::MapLegendFormClass)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Вставка легенды"));
    // The title follows the palette chosen; a palette of no known kind leaves the choice to the user.
    auto followPalette = [this](int id) {
        const LegendKind kind = legendKindOfPalette(id);
        if (kind == LegendKind::Deformation)
            ui->DeformationOut->setChecked(true);
        else if (kind == LegendKind::Temperature)
            ui->TemperatureOut->setChecked(true);
    };
    connect(ui->ColorMap, &ColorMapWidget::levelMapChanged, this, followPalette);
    ui->ColorMap->selectLevelMap(LevelMap::Deformation);
    // Called once directly, so that the title fits the palette shown at the start whether or not
    // selecting it sent the signal.
    followPalette(ui->ColorMap->currentId);
    connect(ui->okButton, &QPushButton::clicked, this, [this] {
        drawLegend();
        accept();
    });
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the generated form class is complete, as the unique_ptr needs it to delete
// the form.
MapLegendForm::~MapLegendForm() = default;

ColorMapWidget* MapLegendForm::colorMap() const { return ui->ColorMap; }

void MapLegendForm::drawLegend()
{
    // When the widget has no current palette, legendMap keeps what it held and that is drawn.
    if (ui->ColorMap->currentMap)
        legendMap = *ui->ColorMap->currentMap;
    drawLegendTable(ncdbHostApplicationServices()->workingDatabase(), legendMap,
                    ui->DeformationOut->isChecked() ? kDeformationLegendTitle : kTemperatureLegendTitle, insertionPoint,
                    rotationAngle, scale);
}

bool drawLegendTable(NcDbDatabase* db, const LevelMap& map, const QString& title, const NcGePoint3d& insertionPoint,
                     double rotationAngle, double scale, NcDbObjectId* drawn)
{
    if (!db)
        return false;
    NcDbBlockTableRecord* space = nullptr;
    if (ncdbOpenNcDbObject(space, db->currentSpaceId(), NcDb::kForWrite) != Nc::eOk)
        return false;
    auto* created = new NcDbTable;
    created->setDatabaseDefaults(db);
    NcDbObjectId id;
    // Until the append succeeds the table belongs to this function, which must delete it on
    // failure. Afterwards the database owns it, and it is closed instead.
    if (space->appendNcDbEntity(id, created) != Nc::eOk) {
        delete created;
        space->close();
        return false;
    }
    created->close();
    space->close();
    NcDbTable* table = nullptr;
    if (ncdbOpenNcDbObject(table, id, NcDb::kForWrite) != Nc::eOk)
        return false;
    // The turn is about the table's normal through the insertion point, so the corner placed there
    // stays put when it is applied at the end.
    const NcGeMatrix3d rotation = NcGeMatrix3d::rotation(rotationAngle, table->normal(), insertionPoint);
    const int n = map.entries.size();
    const auto middle = NcDbTable::kMiddleCenter;
    table->setPosition(insertionPoint);
    table->setAlignment(middle, NcDbTable::kAllRowTypes);
    table->setRowHeight(10 * scale);
    // Two rows come before the levels, the title and the column heads: 5 levels make 7 rows.
    table->setSize(n + 2, 4);
    const double widths[4] = {15, 20, 20, 20};
    for (int c = 0; c < 4; ++c)
        table->setColumnWidth(c, widths[c] * scale);
    // The title takes the whole first row, across all four columns, 75 wide at scale 1.
    table->mergeCells(0, 0, 0, 3);
    table->setRowHeight(0, 10 * scale);
    table->setTextHeight(2.0 * scale, NcDbTable::kAllRowTypes);
    auto cell = [&](int row, int column, const QString& text) {
        table->setTextString(row, column, text.toStdWString().c_str());
        table->setTextHeight(row, column, 2.0 * scale);
        table->setAlignment(row, column, middle);
    };
    cell(0, 0, title);
    table->setRowHeight(0, 10 * scale);
    const QString header[4] = {QStringLiteral("Номер"), QStringLiteral("От"), QStringLiteral("До"), QStringLiteral("Цвет")};
    for (int c = 0; c < 4; ++c)
        cell(1, c, header[c]);
    // k is both the number shown and the place in the list: level 1 is entries[0] and goes to row
    // 2. The rows follow the stored order of the levels, not their rising order.
    for (int k = 1; k <= n; ++k) {
        const LevelEntry& e = map.entries[k - 1];
        cell(k + 1, 0, QString::number(k));
        cell(k + 1, 1, legendBoundText(e.min));
        cell(k + 1, 2, legendBoundText(e.max));
        table->setBackgroundColor(k + 1, 3, e.color);
    }
    table->recomputeTableBlock(true);
    table->transformBy(rotation);
    table->close();
    if (drawn)
        *drawn = id;
    return true;
}

void cmdMapLegend()
{
    if (!ncdbHostApplicationServices()->workingDatabase()) {
        hostPrint(QStringLiteral("\n Отсутствует открытый чертеж."));
        return;
    }
    ads_point picked;
    if (ncedGetPoint(nullptr, L"Точка вставки легенды:", picked) != RTNORM) {
        hostPrint(QStringLiteral("Необходимо указать точку вставки легенды"));
        return;
    }
    ads_point world;
    NcGePoint3d at(picked[0], picked[1], picked[2]);
    // The point is picked in the current UCS, but the table is placed in world coordinates; if the
    // conversion fails, the picked coordinates are used as they are.
    if (ncdbUcs2Wcs(picked, world, 0) == RTNORM)
        at = NcGePoint3d(world[0], world[1], world[2]);
    const double angle = currentUcsAngle();
    // Wraps the host's native main window so that a Qt dialog can have it as parent.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    auto* form = new MapLegendForm(&wrapper);
    form->insertionPoint = at;
    form->rotationAngle = angle;
    // The legend suits the maps drawn: its size follows their extent.
    form->scale = legendScaleForExtent(mapHatchExtent(ncdbHostApplicationServices()->workingDatabase()));
    form->exec();
    // Deleted while its parent, the wrapper on the stack, still exists; the wrapper would
    // otherwise delete it as its child.
    delete form;
}
