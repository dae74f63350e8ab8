// Nothing the user is meant to read is cut off: every dialog and palette of
// the module, shown at its own size on a screen of 1600 × 1000 and of
// 1280 × 800 (offscreen, with a project's data), has every label, button,
// tab, combo box and header section wide enough for its whole text.
// With VELKA_SCREENSHOTS set to a folder, every window is saved there.

#include "PalettesFixture.h"
#include "support/CutTexts.h"
#include "support/OutsideProgramWait.h"

#include "app/ModuleEntry.h"
#include "docbar/hostuipaletteset.h"
#include "hostui/HostApplicationSetup.h"
#include "hostui/HostMainWindow.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfilecolumns.h"
#include "palettes/ElementListChanger.h"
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
#include "core/ProjectFoldersDialog.h"
#include "core/SQLConnectionDialog.h"
#include "docx/ReportEnvironment.h"
#include "docx/TemplateEditorDialog.h"
#include "elements/ElementSyncFilter.h"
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
#include "kinds/tsg/TSGCatalogSelector.h"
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
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <QDirIterator>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// One entry of the window list. The name must be the class name exactly: it labels the findings,
// is looked up among the expected accepting buttons, and is compared with the class names read
// from the headers.
struct Window {
    const char* name;
    // Builds a new window on each call and leaves it to the caller to delete, so no check meets a
    // window already changed by an earlier one.
    std::function<QWidget*()> make;
    // The further states the window shows (a chosen kind, a page), each checked as it is shown.
    std::function<QStringList(QWidget*, const QString& place, QSize screen)> states;
};

// The name is made from the class itself, so the two cannot drift apart. The window gets no
// parent, which leaves the unique_ptr in the tests as its only owner. The class therefore needs a
// constructor that can be called with nullptr alone.
#define W(Class) Window{#Class, [] { return static_cast<QWidget*>(new Class(nullptr)); }, {}}
#define WS(Class, states) Window{#Class, [] { return static_cast<QWidget*>(new Class(nullptr)); }, states}

// The report generator with each document kind chosen in turn: the kind's
// templates and the rows of its conditions.
QStringList everyReportKind(QWidget* window, const QString& place, QSize screen)
{
    // The cast holds because this function is attached to the ReportGeneratorForm entry only;
    // attached to another class it would be undefined behaviour.
    auto* form = static_cast<ReportGeneratorForm*>(window);
    auto* documents = window->findChild<QAbstractItemView*>(QStringLiteral("DocumentList"));
    QStringList cut;
    for (int row = 0; row < form->documentModel()->rowCount(); ++row) {
        const QModelIndex kind = form->documentModel()->index(row, 0);
        documents->setCurrentIndex(kind);
        form->showConditions(kind);
        // Lets the pending layout and resize events run, so that the screenshot, the size check
        // and the text check below see the window as it stands for this kind.
        QApplication::processEvents();
        const QString state = place + QStringLiteral("/") + kind.data().toString();
        saveScreenshot(window, state, screen);
        // The dialog grown for the kind's conditions still fits the screen.
        if (window->width() > screen.width() || window->height() > screen.height())
            cut << QStringLiteral("%1: the window grows to %2×%3, the screen is %4×%5")
                       .arg(state)
                       .arg(window->width())
                       .arg(window->height())
                       .arg(screen.width())
                       .arg(screen.height());
        cut << cutTexts(window, state);
    }
    return cut;
}

// The list is built on the first call and holds factories, not widgets, so no window exists until
// a test calls make. Four tests walk it: the cut texts, the spelling of OK, the completeness check
// and the Enter check. A new entry is thus covered by the first three at once, and by the last
// when its accepting button is named there.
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
    W(ElementListChanger),
    W(ElementMeasuresForm),
    W(ElementSyncFilter),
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
    Window{"ProjectFoldersDialog",
           [] {
               // This dialog needs data to show, so it has an entry of its own instead of the
               // macro. Each row takes a key, a caption, the old path and the new one; the long
               // paths with spaces and Cyrillic letters give the width check something to measure.
               const QString file = QStringLiteral("/home/boris/Проекты мониторинга/Дорога Р-21, участок 3.velka");
               const QString old = QStringLiteral("/home/anna/Проекты мониторинга/Дорога Р-21, участок 3");
               const QString here = QStringLiteral("/home/boris/Проекты мониторинга/Дорога Р-21, участок 3");
               return static_cast<QWidget*>(new ProjectFoldersDialog(
                   nullptr, file,
                   {{"WorkDir", QStringLiteral("Рабочая папка проекта"), old, here},
                    {"TempDir", QStringLiteral("Временная папка проекта"), old + "/temp", here + "/temp"},
                    {"TemplateDir", QStringLiteral("Папка шаблонов проекта"), old + "/templates", here + "/templates"}}));
           },
           {}},
    W(RPElementPassport),
    W(RPImportCmdDialog),
    W(RPInspectionForm),
    W(RPMeasureEditDialog),
    WS(ReportGeneratorForm, everyReportKind),
    W(SQLConnectionDialog),
    W(SettlementsMapForm),
    W(StateFilterForm),
    W(StateForm),
    W(TSDataViewer),
    W(TSElementPassport),
    W(TSGCatalogForm),
    W(TSGCatalogSelector),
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
#undef WS

// The tests for dialogs, palettes and the file dialog run through both sizes, building their
// windows afresh for each.
const QSize kScreens[] = {QSize(1600, 1000), QSize(1280, 800)};

// The cut texts, one line each.
QString report(const QStringList& cut)
{
    // Drops repeated lines and keeps the first of each in order: a text reported in the same words
    // on both screens is listed once. An empty list gives an empty string, which is what the tests
    // compare with.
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
    // Reads the widgets' own properties, so the window need not be shown. Removing '&' strips the
    // shortcut mark: "&OK" becomes "OK", and without that a mark inside a word would split it when
    // the text is cut into words. The removal works on a returned copy, so the button keeps its
    // caption.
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
        // A view may have no model set, and then there is nothing to read. With a model, only the
        // top-level rows are visited, since rowCount() is asked without a parent; child rows of a
        // tree and header captions are not collected.
        const QAbstractItemModel* m = v->model();
        if (!m)
            continue;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                texts << m->index(r, c).data().toString();
    }
    return texts;
}

// Gives these tests a suite name of their own while keeping the palettes' database fixture, so
// that the windows have a project's data to show.
class CutTexts : public PalettesDbTest {};

} // namespace

TEST_F(CutTexts, EveryDialogShowsItsTextsWhole)
{
    // The report generator lists the templates shipped beside the module.
    ReportEnvironment::setTemplateFolderProvider([] { return QStringLiteral(VELKA_MODULE_DIR "/templates"); });
    QStringList cut;
    for (const QSize& screen : kScreens)
        for (const Window& w : dialogs()) {
            // Made anew for each screen, so that a size or state left from 1600 × 1000 does not
            // carry over to 1280 × 800.
            std::unique_ptr<QWidget> window(w.make());
            // While this attribute is set Qt keeps a shown widget off the screen, so it is cleared
            // before the window is shown and measured.
            window->setAttribute(Qt::WA_DontShowOnScreen, false);
            cut << cutTextsShown(window.get(), QString::fromLatin1(w.name), screen);
            // The further states come second because they change the window: the line above has by
            // then checked it as it first opens. It must still be shown here, so hide() comes
            // after.
            if (w.states)
                cut << w.states(window.get(), QString::fromLatin1(w.name), screen);
            window->hide();
        }
    // The provider is set for the whole process and outlives the test; an empty one takes this
    // test's folder away again for the tests that follow.
    ReportEnvironment::setTemplateFolderProvider({});
    EXPECT_EQ(report(cut), QString()) << report(cut).toStdString();
}

// "OK" is written in Latin letters everywhere, as Qt's own buttons have it:
// a window that says it in Cyrillic letters ("ОК") is named with the widget.
TEST_F(CutTexts, EveryDialogSpellsOkInLatinLetters)
{
    // The translations must be in place before the message box and the dialogs are built, because
    // the captions are read as they are made. Without them the box below would not show the
    // translated caption that the comparison is about.
    ASSERT_TRUE(installHostTranslations(*qApp)) << "the package qttranslations5-l10n is not installed";
    QMessageBox box(QMessageBox::Information, QStringLiteral("Внимание"), QStringLiteral("Текст"), QMessageBox::Ok);
    const QString qtOk = box.button(QMessageBox::Ok)->text().remove('&');
    QStringList cyrillic;
    for (const Window& w : dialogs()) {
        std::unique_ptr<QWidget> window(w.make());
        // The text is split at every run of characters that are not letters, and the pieces are
        // compared whole. «Нажмите ОК.» gives «Нажмите», «ОК» and an empty piece, so it is
        // reported; «БЛОК» stays one piece and is not, although it ends in the same two letters.
        for (const QString& text : textsShown(window.get()))
            if (text.split(QRegularExpression(QStringLiteral("[^\\p{L}]+"))).contains(QStringLiteral("ОК")))
                cyrillic << QStringLiteral("%1: «%2»").arg(QString::fromLatin1(w.name), text);
    }
    // Translators act on the whole application, so they are taken out again for the later tests.
    // They are found as children of the application object, and removing one does not delete it.
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
    // Checks the premise of the test: if Qt's own translated button were not written in Latin
    // letters, the dialogs would be held to a wrong model.
    EXPECT_EQ(qtOk, QStringLiteral("OK"));
    EXPECT_EQ(report(cyrillic), QString()) << report(cyrillic).toStdString();
}

TEST_F(CutTexts, EveryPaletteShowsItsTextsWhole)
{
    // Sends the user's native-format settings to a folder that is deleted with the test, so the
    // run neither reads nor changes the real ones. setPath does not affect QSettings objects that
    // already exist, so it has to come before the main window is made.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QStringList cut;
    for (const QSize& screen : kScreens) {
        auto window = std::make_unique<HostMainWindow>();
        window->resize(screen);
        window->show();
        // The docks get their real sizes only in a window that is on the screen, so the palettes
        // are opened after it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The palettes are opened through the module's own functions rather than built directly,
        // so they are checked docked in the host's window, at the width they get there.
        for (void (*open)() : {&cmdProjectSettings, &cmdProjectExplorer, &cmdElementList, &showElementMeasuresForm,
                               &showElementsInspectionsForm})
            open();
        QApplication::processEvents();
        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
            // The main window may hold docks that are not showing, and the command line is the
            // host's, not a palette of the module.
            if (!dock->isVisible() || dock == window->commandLineDock())
                continue;
            const QString place = dock->windowTitle();
            // Every page of a palette set in turn.
            QList<QTabWidget*> tabs = dock->findChildren<QTabWidget*>();
            // Only the first tab widget found is paged through; any other in the same dock is
            // checked on the page it happens to show. A palette without tabs has no pages to set,
            // so count is 1 and the loop below checks the dock once as it stands.
            QTabWidget* pages = tabs.isEmpty() ? nullptr : tabs.first();
            const int count = pages ? pages->count() : 1;
            for (int i = 0; i < count; ++i) {
                if (pages)
                    pages->setCurrentIndex(i);
                // The page just chosen is laid out by pending events; measured before them, its
                // widgets could still have the sizes they had while hidden.
                QApplication::processEvents();
                const QString page = pages ? place + QLatin1Char('/') + pages->tabText(i) : place;
                cut << cutTexts(dock, page);
                // The slash between palette and page would be taken for a folder, so slashes are
                // replaced after the name is filled in: page "A/B" at 1280 × 800 is saved as
                // palette-A-B-1280x800.png. With the variable unset or empty nothing is written.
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

// The host's file dialog as the module's commands get it (Qt's own, in
// Russian, its list's sizes and dates through the host's locale proxy), in
// the folder of the shipped templates.
TEST_F(CutTexts, TheHostFileDialogShowsItsTextsWhole)
{
    // A default-constructed QLocale is a copy of the current default, kept here to be put back at
    // the end of the test.
    const QLocale before;
    installHostLocale();
    ASSERT_TRUE(installHostTranslations(*qApp));
    QStringList cut;
    for (const QSize& screen : kScreens) {
        QFileDialog dialog(nullptr, QStringLiteral("Выбор шаблона"), QStringLiteral(VELKA_MODULE_DIR "/templates"),
                           QStringLiteral("Документ Word (*.docx)"));
        // The detail mode shows the files in a tree with columns, which is where the sizes and
        // dates appear; this is the "treeView" looked up below.
        dialog.setViewMode(QFileDialog::Detail);
        hostSetUpFileDialog(&dialog);
        // Shows the dialog and checks its fixed texts. The list may still be filling, so the texts
        // are checked a second time once it is complete.
        cut << cutTextsShown(&dialog, QStringLiteral("HostFileDialog"), screen);
        // The folder's files are read in the background, each with its date (the last column,
        // a folder's too): all of them are shown before the texts are looked at (a loaded
        // machine takes longer).
        auto* files = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(files);
        // The model and the root are asked again on each call, because the listing changes while
        // the folder is being read. The last column is columnCount - 1, so with four columns the
        // date is column 3, and one empty date means "not yet". An empty list does not count as
        // complete either: the loop finds nothing missing in it, hence rows > 0.
        const auto listedWhole = [files] {
            const QAbstractItemModel* model = files->model();
            const QModelIndex root = files->rootIndex();
            const int rows = model->rowCount(root), dates = model->columnCount(root) - 1;
            for (int row = 0; row < rows; ++row)
                if (model->index(row, dates, root).data().toString().isEmpty())
                    return false;
            return rows > 0;
        };
        // qWaitFor keeps the event loop running between tries, which lets the results read in the
        // background reach the model; a plain sleep would block them.
        ASSERT_TRUE(QTest::qWaitFor(listedWhole, kOutsideProgramMs)) << "the templates' folder was never listed whole";
        saveScreenshot(&dialog, QStringLiteral("HostFileDialog"), screen);
        cut << cutTexts(&dialog, QStringLiteral("HostFileDialog"));
    }
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
    // The default locale belongs to the whole process, so the saved one is put back for the tests
    // that follow.
    QLocale::setDefault(before);
    EXPECT_EQ(report(cut), QString()) << report(cut).toStdString();
}

namespace {

// The window classes of the module that are not in the list above, each with the reason.
const std::map<QString, const char*> kNotListed = {
    {"BaseLayerEditorDialog", "a base: its kinds' editors are listed"},
    {"CatalogEntryDialog", "a base: the cycle, device and performer forms are listed"},
    {"CatalogTextsForm", "a base: the device and performer forms are listed"},
    {"DMElementInspector", "a page of the object inspector palette (its bases name the passport it opens)"},
    {"ElementPassportDialog", "a base: every kind's passport is listed"},
    {"GGSElementInspector", "a page of the object inspector palette (its bases name the passport it opens)"},
    {"InspectionSheetForm", "a base: every kind's sheet is listed"},
    {"InspectionsBulkDialog", "a base: the bulk export and import are listed"},
    {"KindEditForm", "a template base of the kinds' measurement editors"},
    {"KindImportForm", "a template base of the kinds' imports"},
    {"KindPassport", "a base of the kinds' passports"},
    {"KindPassportForm", "a template base of the kinds' passports"},
    {"KindSheetForm", "a template base of the kinds' sheets"},
    {"ManagerFrameForm", "a base: the measurement and inspection managers are listed"},
    {"MeasureEditDialog", "a base: every kind's measurement editor is listed"},
    {"MeasureImportDialog", "a base: every kind's import is listed"},
    {"RPElementInspector", "a page of the object inspector palette (its bases name the passport it opens)"},
    {"ReportCyclesSelectionWidget", "a row of the report generator, checked with each kind there"},
    {"ReportFolderSelectionWidget", "a row of the report generator, checked with each kind there"},
    {"TSGElementInspector", "a page of the object inspector palette (its bases name the passport it opens)"},
    {"TSSElementInspector", "a page of the object inspector palette (its bases name the passport it opens)"},
    {"TSElementInspector", "a page of the object inspector palette (its bases name the passport it opens)"},
    {"TemperatureMapFormBase", "a base: the temperature maps are listed"},
    {"TemperatureProfileFormBase", "a base: the temperature profiles are listed"},
};

// Every class of the module's headers with the names in its list of bases.
std::map<QString, QStringList> moduleClasses()
{
    // Matches only classes with a list of bases; forward declarations and classes without bases
    // are passed over. "class A final : public B<C> {" gives A with the names public, B and C.
    // Words such as "public" do no harm, because no class of that name is ever found when the
    // bases are followed.
    const QRegularExpression declaration(
        QStringLiteral("\\bclass\\s+(\\w+)\\s*(?:final\\s*)?:\\s*([^{;]+)\\{"));
    // Every name in the list of bases, template arguments included: a base
    // template instantiated over a dialog makes a dialog.
    const QRegularExpression base(QStringLiteral("\\b([A-Za-z_]\\w*)\\b"));
    std::map<QString, QStringList> classes;
    QDirIterator files(QStringLiteral(VELKA_SOURCE_DIR "/module"), {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // An unreadable header adds no classes and is not reported here; the least number of
        // windows demanded by the test below catches the case where the headers as a whole are not
        // read.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = declaration.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (auto b = base.globalMatch(m.captured(2)); b.hasNext();)
                classes[m.captured(1)] << b.next().captured(1);
        }
    }
    return classes;
}

} // namespace

// A dialog added to the module is added to the list the cut-text check shows,
// or named above with the reason it is not.
TEST(CutTextsWindows, EveryDialogOfTheModuleIsChecked)
{
    // A plain TEST needs a suite name different from CutTexts, since GoogleTest does not allow
    // TEST and TEST_F in one suite. Only source text and names are compared here, so no database
    // fixture is used.
    const std::map<QString, QStringList> classes = moduleClasses();
    std::set<QString> windows;
    std::set<QString> visiting; // a class named in its own bases (a curiously recurring template) ends there
    // Follows the bases until one of the three Qt window classes is reached. With A derived from B
    // and B from QDialog, asking for A asks for B, which asks for QDialog and gets true. A name
    // not among the module's classes ends its branch with false.
    std::function<bool(const QString&)> isWindow = [&](const QString& name) {
        if (name == QLatin1String("QDialog") || name == QLatin1String("QMainWindow") || name == QLatin1String("QWizard"))
            return true;
        const auto it = classes.find(name);
        // A failed insert means the name is already being followed further up. For "class A :
        // public Base<A>" the inner A answers false, and the other names decide; without this the
        // recursion would never end.
        if (it == classes.end() || !visiting.insert(name).second)
            return false;
        bool window = false;
        for (const QString& b : it->second)
            window = window || isWindow(b);
        // The set holds only the names on the current path. Were the name left in it, the next
        // class sharing this base would find it there and be taken for no window.
        visiting.erase(name);
        return window;
    };
    for (const auto& c : classes)
        if (isWindow(c.first))
            windows.insert(c.first);
    // If no headers were found, the set of windows would be empty and no dialog could be reported
    // as missing, so the test stops here instead of passing that part for nothing.
    ASSERT_GE(windows.size(), 60u) << "the headers were not found or not read";

    std::set<QString> listed;
    for (const Window& w : dialogs())
        listed.insert(QString::fromLatin1(w.name));
    // The lists are checked both ways. A window class in neither list is missing. An entry of
    // kNotListed that is no longer found as a window, because it was renamed, removed or given
    // another base, is stale.
    QStringList missing, stale;
    for (const QString& name : windows)
        if (!listed.count(name) && !kNotListed.count(name))
            missing << name;
    for (const auto& excluded : kNotListed)
        if (!windows.count(excluded.first))
            stale << excluded.first;
    EXPECT_TRUE(missing.isEmpty()) << "dialogs the cut-text check does not show: " << missing.join(' ').toStdString();
    EXPECT_TRUE(stale.isEmpty()) << "named as not listed, but no dialog of the module: " << stale.join(' ').toStdString();
}

// Enter keeps what was typed: in every dialog that creates or edits a record
// the button Enter presses is the one that accepts (saves, applies), never
// Cancel nor a side button (export, delete a file, choose a colour).
TEST_F(CutTexts, EnterPressesTheAcceptingButtonOfEveryEditingDialog)
{
    // Maps a dialog's class name to the object name of its accepting button. The comparison is
    // case-sensitive and the dialogs differ in spelling ("ApplyBTN", "ApplyBtn", "ok_btn"), so the
    // name must be copied exactly from the dialog.
    const std::map<std::string, QString> accepting = {
        {"CycleForm", "SaveBtn"}, {"DeviceForm", "SaveBtn"}, {"PerformerForm", "SaveBtn"},
        {"DMMeasureEditDialog", "ApplyBTN"}, {"RPMeasureEditDialog", "ApplyBTN"}, {"TSMeasureEditDialog", "ApplyBTN"},
        {"TSGMeasureEditDialog", "ApplyBTN"}, {"TSSMeasureEditDialog", "ApplyBTN"}, {"GGSMeasureEditDialog", "ApplyBTN"},
        {"DMInspectionForm", "ApplyBTN"}, {"RPInspectionForm", "ApplyBTN"}, {"TSInspectionForm", "ApplyBTN"},
        {"TSGInspectionForm", "ApplyBTN"}, {"TSSInspectionForm", "ApplyBTN"}, {"GGSInspectionForm", "ApplyBTN"},
        {"DMElementPassport", "ApplyBtn"}, {"RPElementPassport", "ApplyBtn"}, {"TSElementPassport", "ApplyBtn"},
        {"TSGElementPassport", "ApplyBtn"}, {"TSSElementPassport", "ApplyBtn"}, {"GGSElementPassport", "ApplyBtn"},
        {"IGSElementPassport", "ApplyBtn"}, {"PositionPassport", "ApplyBtn"}, {"StateForm", "OkBtn"},
        {"EnumeratorForm", "ok_btn"}, {"ElementListChanger", "OkBtn"}, {"TemplateEditorDialog", "ApplyBtn"},
        {"UCSSelectionForm", "OkBtn"}, {"CreateProfileForm", "OkBtn"}, {"LeveMapSelectorForm", "OkBtn"},
        {"StateFilterForm", "OkBtn"}, {"GeometryDrawFilterForm", "OkBtn"}, {"ElementSyncFilter", "ApplyBtn"},
        {"ProjectFoldersDialog", "AcceptBtn"}, {"SQLConnectionDialog", "connectButton"},
    };
    QStringList wrong;
    int checked = 0;
    for (const Window& w : dialogs()) {
        const auto found = accepting.find(w.name);
        if (found == accepting.end())
            continue;
        // Counts the entries really met. The comparison after the loop fails if a name in the map
        // is misspelt or no longer in dialogs(), which would otherwise just go unchecked.
        ++checked;
        std::unique_ptr<QWidget> window(w.make());
        window->show();
        // Active, as the user meets it: the focus is where it starts.
        QApplication::setActiveWindow(window.get());
        // Activation and focus arrive as events. In a dialog an auto-default button that takes the
        // focus becomes the default one, so the answer to isDefault() is right only after they are
        // handled.
        QApplication::processEvents();
        QString pressed;
        // All default buttons are collected, joined by commas, so a second one shows up too:
        // "ApplyBtn,CancelBtn" does not equal "ApplyBtn". A dialog with no default button gives an
        // empty string and is reported as well.
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->isDefault())
                pressed += (pressed.isEmpty() ? QString() : QStringLiteral(",")) + button->objectName();
        if (pressed != found->second)
            wrong << QStringLiteral("%1: Enter presses «%2», not %3").arg(QString::fromLatin1(w.name), pressed, found->second);
        window->hide();
    }
    EXPECT_EQ(checked, int(accepting.size()));
    EXPECT_EQ(report(wrong), QString()) << report(wrong).toStdString();
}
