#include "TsgDbFixture.h"

#include "kinds/tsg/TSGCatalogForm.h"
#include "kinds/tsg/TSGImportCmdDialog.h"
#include "support/HostTranscript.h"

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

    projectContext().SQLHost.clear();
    projectContext().reconnect();
    projectContext().Connected = false;
    cmdTsgCatalog();
    cmdImportTsgMeasure();
    EXPECT_EQ(out.text(), QStringLiteral("\n Не установлено соединение с базой данных\n Не установлено соединение с базой данных"));
}
