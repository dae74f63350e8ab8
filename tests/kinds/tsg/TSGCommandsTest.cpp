/*
 * Runs the two tsg commands with and without a connection, then asks the palette registry for the
 * tsg page and passport. A dialog opened by a command is answered by a callback queued on
 * HostDialogDriver before the call.
 */
#include "TsgDbFixture.h"

#include "kinds/tsg/TSGCatalogForm.h"
#include "kinds/tsg/TSGCommands.h"
#include "kinds/tsg/TSGElementInspector.h"
#include "kinds/tsg/TSGElementPassport.h"
#include "kinds/tsg/TSGImportCmdDialog.h"
#include "palettes/KindPages.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QPushButton>

TEST_F(TsgDbTest, CatalogueAndImportCommandsNeedAConnection)
{
    HostTranscript out;
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TSGCatalogFormClass"));
        w->findChild<QPushButton*>(QStringLiteral("CloseBtn"))->click();
    });
    cmdTsgCatalog();
    EXPECT_EQ(out.text(), "");

    // Connected is cleared by hand as well, so the commands find no connection whatever
    // reconnect() leaves behind.
    projectContext().SQLHost.clear();
    projectContext().reconnect();
    projectContext().Connected = false;
    cmdTsgCatalog();
    cmdImportTsgMeasure();
    // One message from each command, and no answer is queued because neither may open its dialog.
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()), QStringLiteral("\n Не установлено соединение с базой данных\n Не установлено соединение с базой данных"));
}

TEST_F(TsgDbTest, ThePalettesBuildTheTsgPageAndPassport)
{
    addMeasureLookups();
    registerKindPalettePages();
    for (int kind : {5, 18, 19})
        EXPECT_EQ(kindpages::inspectorFamilyOfKind(kind), QStringLiteral("TSG")) << kind;
    // The factories return base class pointers; the casts prove the concrete type, and the
    // unique_ptrs own the widgets.
    std::unique_ptr<QWidget> page(kindpages::makeInspector({QStringLiteral("tsg_elements"), 7}, ElementRecord(5), NcDbObjectId()));
    auto* tsgPage = qobject_cast<TSGElementInspector*>(page.get());
    ASSERT_NE(tsgPage, nullptr);
    EXPECT_EQ(tsgPage->elementId(), 7);
    std::unique_ptr<QDialog> passport(kindpages::makePassport({QStringLiteral("tsg_elements"), 7}, nullptr));
    auto* tsgPassport = qobject_cast<TSGElementPassport*>(passport.get());
    ASSERT_NE(tsgPassport, nullptr);
    EXPECT_EQ(tsgPassport->elementId(), 7);
    // Registration outlives the test body, so it is undone here.
    kindpages::unregisterAll();
}
