// Nothing the user is meant to read is cut off: every dialog and palette of
// the module, shown at its own size on a screen of 1600 × 1000 and of
// 1280 × 800 (offscreen, with a project's data), has every label, button,
// tab, combo box and header section wide enough for its whole text.
// With VELKA_SCREENSHOTS set to a folder, every window is saved there.

#include "PalettesFixture.h"
#include "support/CutTexts.h"

#include "app/ModuleEntry.h"
#include "docbar/hostuipaletteset.h"
#include "hostui/HostApplicationSetup.h"
#include "hostui/HostMainWindow.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "palettes/ElementListPalette.h"
#include "palettes/ElementMeasuresForm.h"
#include "palettes/ElementsInspectionsForm.h"
#include "palettes/ProjectExplorer.h"
#include "palettes/ProjectSettingsPalette.h"
#include "analytics/PositionPassport.h"
#include "analytics/PositionsAnalyticStatesForm.h"
#include "contours/LeveMapSelectorForm.h"
#include "contours/MapLegendForm.h"
#include "core/AboutForm.h"
#include "core/AdminForm.h"
#include "core/AuditLogViewerForm.h"
#include "core/SQLConnectionDialog.h"
#include "docx/TemplateEditorDialog.h"
#include "elements/EnumeratorForm.h"
#include "elements/GeometryDrawFilterForm.h"
#include "elements/StateFilterForm.h"
#include "elements/StateForm.h"
#include "exchange/ImportElementsDialog.h"
#include "exchange/InspectionsBulkExportDialog.h"
#include "exchange/InspectionsBulkImportDialog.h"
#include "kinds/dm/DMElementPassport.h"
#include "kinds/dm/DMImportCmdDialog.h"
#include "kinds/dm/DMInspectionForm.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "kinds/dm/DMPredictionForm.h"
#include "kinds/dm/DMPredictionListForm.h"
#include "kinds/geology/BaseLayerEditorDialog.h"
#include "kinds/geology/EGECatalogForm.h"
#include "kinds/geology/EGEEditDialog.h"
#include "kinds/geology/IGSElementPassport.h"
#include "kinds/geology/IGSGeologyImportDialog.h"
#include "kinds/geology/IGSLayerEditorDialog.h"
#include "kinds/ggs/GGSElementPassport.h"
#include "kinds/ggs/GGSImportCmdDialog.h"
#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "kinds/rp/RPElementPassport.h"
#include "kinds/rp/RPImportCmdDialog.h"
#include "kinds/rp/RPInspectionForm.h"
#include "kinds/rp/RPMeasureEditDialog.h"
#include "kinds/ts/TSDataViewer.h"
#include "kinds/ts/TSElementPassport.h"
#include "kinds/ts/TSImportCmdDialog.h"
#include "kinds/ts/TSInspectionForm.h"
#include "kinds/ts/TSLayerEditorDialog.h"
#include "kinds/ts/TSMeasureEditDialog.h"
#include "kinds/tsg/TSGCatalogForm.h"
#include "kinds/tsg/TSGElementPassport.h"
#include "kinds/tsg/TSGImportCmdDialog.h"
#include "kinds/tsg/TSGInspectionForm.h"
#include "kinds/tsg/TSGMeasureEditDialog.h"
#include "kinds/tss/TSSElementPassport.h"
#include "kinds/tss/TSSImportCmdDialog.h"
#include "kinds/tss/TSSInspectionForm.h"
#include "kinds/tss/TSSMeasureEditDialog.h"
#include "maps/IsoContourRun.h"
#include "contours/IsoContoursCmdDialog.h"
#include "maps/deformation/CreateProfileForm.h"
#include "maps/deformation/DeformationLinesForm.h"
#include "maps/deformation/DeformationMapForm.h"
#include "maps/deformation/DeformationProfileListForm.h"
#include "maps/deformation/SettlementsMapForm.h"
#include "maps/temperature/TemperatureDiffMapForm.h"
#include "maps/temperature/TemperatureDiffProfileForm.h"
#include "maps/temperature/TemperatureMapForm.h"
#include "maps/temperature/TemperatureProfileForm.h"
#include "measures/CycleForm.h"
#include "measures/CyclesListForm.h"
#include "measures/DeviceForm.h"
#include "measures/DevicesImportForm.h"
#include "measures/DevicesListForm.h"
#include "measures/ImageUploader.h"
#include "measures/PerformerForm.h"
#include "measures/PerformersListForm.h"
#include "palettes/ElementMeasuresForm.h"
#include "palettes/ElementsInspectionsForm.h"
#include "projects/CreateProjectForm.h"
#include "projects/UCSSelectionForm.h"
#include "reports/ReportGeneratorForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTranslator>
#include <QDir>
#include <QDockWidget>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct Window {
    const char* name;
    std::function<QWidget*()> make;
};

#define W(Class) Window{#Class, [] { return static_cast<QWidget*>(new Class(nullptr)); }}

const std::vector<Window>& dialogs()
{
    static const std::vector<Window> all = {
    W(AboutForm),
    W(AdminForm),
    W(AuditLogViewerForm),
    W(CreateProfileForm),
    W(CreateProjectForm),
    W(CycleForm),
    W(CyclesListForm),
    W(DMElementPassport),
    W(DMImportCmdDialog),
    W(DMInspectionForm),
    W(DMMeasureEditDialog),
    W(DMPredictionForm),
    W(DMPredictionListForm),
    W(DeformationLinesForm),
    W(DeformationMapForm),
    W(DeformationProfileListForm),
    W(DeviceForm),
    W(DevicesImportForm),
    W(DevicesListForm),
    W(EGECatalogForm),
    W(EGEEditDialog),
    W(ElementMeasuresForm),
    W(ElementsInspectionsForm),
    W(EnumeratorForm),
    W(GGSElementPassport),
    W(GGSImportCmdDialog),
    W(GGSInspectionForm),
    W(GGSMeasureEditDialog),
    W(GeometryDrawFilterForm),
    W(IGSElementPassport),
    W(IGSGeologyImportDialog),
    W(IGSLayerEditorDialog),
    W(ImageUploader),
    W(ImportElementsDialog),
    W(InspectionsBulkExportDialog),
    W(InspectionsBulkImportDialog),
    W(IsoContoursCmdDialog),
    W(LeveMapSelectorForm),
    W(MapLegendForm),
    W(PerformerForm),
    W(PerformersListForm),
    W(PositionPassport),
    W(PositionsAnalyticStatesForm),
    W(RPElementPassport),
    W(RPImportCmdDialog),
    W(RPInspectionForm),
    W(RPMeasureEditDialog),
    W(ReportGeneratorForm),
    W(SQLConnectionDialog),
    W(SettlementsMapForm),
    W(StateFilterForm),
    W(StateForm),
    W(TSDataViewer),
    W(TSElementPassport),
    W(TSGCatalogForm),
    W(TSGElementPassport),
    W(TSGImportCmdDialog),
    W(TSGInspectionForm),
    W(TSGMeasureEditDialog),
    W(TSImportCmdDialog),
    W(TSInspectionForm),
    W(TSLayerEditorDialog),
    W(TSMeasureEditDialog),
    W(TSSElementPassport),
    W(TSSImportCmdDialog),
    W(TSSInspectionForm),
    W(TSSMeasureEditDialog),
    W(TemperatureDiffMapForm),
    W(TemperatureDiffProfileForm),
    W(TemperatureMapForm),
    W(TemperatureProfileForm),
    W(TemplateEditorDialog),
    W(UCSSelectionForm)
    };
    return all;
}

#undef W

const QSize kScreens[] = {QSize(1600, 1000), QSize(1280, 800)};

// The cut texts, one line each.
QString report(const QStringList& cut)
{
    QStringList lines;
    for (const QString& line : cut)
        if (!lines.contains(line))
            lines << line;
    return lines.join('\n');
}

// Every text a window holds for the user to read: captions of labels,
// buttons, group boxes and tabs, combo box and list items, table cells.
QStringList textsShown(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        texts << b->text().remove('&');
    for (QLabel* l : window->findChildren<QLabel*>())
        texts << l->text();
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        texts << g->title();
    for (QTabWidget* t : window->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            texts << t->tabText(i);
    for (QComboBox* c : window->findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i)
            texts << c->itemText(i);
    for (QAbstractItemView* v : window->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* m = v->model();
        if (!m)
            continue;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                texts << m->index(r, c).data().toString();
    }
    return texts;
}

class CutTexts : public PalettesDbTest {};

} // namespace

TEST_F(CutTexts, EveryDialogShowsItsTextsWhole)
{
    QStringList cut;
    for (const QSize& screen : kScreens)
        for (const Window& w : dialogs()) {
            std::unique_ptr<QWidget> window(w.make());
            window->setAttribute(Qt::WA_DontShowOnScreen, false);
            cut << cutTextsShown(window.get(), QString::fromLatin1(w.name), screen);
            window->hide();
        }
    EXPECT_EQ(report(cut), QString()) << report(cut).toStdString();
}

// "OK" is written in Latin letters everywhere, as Qt's own buttons have it:
// a window that says it in Cyrillic letters ("ОК") is named with the widget.
TEST_F(CutTexts, EveryDialogSpellsOkInLatinLetters)
{
    ASSERT_TRUE(installHostTranslations(*qApp)) << "the package qttranslations5-l10n is not installed";
    QMessageBox box(QMessageBox::Information, QStringLiteral("Внимание"), QStringLiteral("Текст"), QMessageBox::Ok);
    const QString qtOk = box.button(QMessageBox::Ok)->text().remove('&');
    QStringList cyrillic;
    for (const Window& w : dialogs()) {
        std::unique_ptr<QWidget> window(w.make());
        for (const QString& text : textsShown(window.get()))
            if (text.split(QRegularExpression(QStringLiteral("[^\\p{L}]+"))).contains(QStringLiteral("ОК")))
                cyrillic << QStringLiteral("%1: «%2»").arg(QString::fromLatin1(w.name), text);
    }
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
    EXPECT_EQ(qtOk, QStringLiteral("OK"));
    EXPECT_EQ(report(cyrillic), QString()) << report(cyrillic).toStdString();
}

TEST_F(CutTexts, EveryPaletteShowsItsTextsWhole)
{
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QStringList cut;
    for (const QSize& screen : kScreens) {
        auto window = std::make_unique<HostMainWindow>();
        window->resize(screen);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        for (void (*open)() : {&cmdProjectSettings, &cmdProjectExplorer, &cmdElementList, &showElementMeasuresForm,
                               &showElementsInspectionsForm})
            open();
        QApplication::processEvents();
        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
            if (!dock->isVisible() || dock == window->commandLineDock())
                continue;
            const QString place = dock->windowTitle();
            // Every page of a palette set in turn.
            QList<QTabWidget*> tabs = dock->findChildren<QTabWidget*>();
            QTabWidget* pages = tabs.isEmpty() ? nullptr : tabs.first();
            const int count = pages ? pages->count() : 1;
            for (int i = 0; i < count; ++i) {
                if (pages)
                    pages->setCurrentIndex(i);
                QApplication::processEvents();
                const QString page = pages ? place + QLatin1Char('/') + pages->tabText(i) : place;
                cut << cutTexts(dock, page);
                const QString folder = qEnvironmentVariable("VELKA_SCREENSHOTS");
                if (!folder.isEmpty())
                    dock->grab().save(QDir(folder).filePath(
                        QStringLiteral("palette-%1-%2x%3.png").arg(page).arg(screen.width()).arg(screen.height()).replace('/', '-')));
            }
        }
        // The palette sets go as at the module's unload, before the window that holds them.
        unloadModule();
        window.reset();
    }
    EXPECT_EQ(report(cut), QString()) << report(cut).toStdString();
}
