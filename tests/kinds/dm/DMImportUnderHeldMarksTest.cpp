#include "DmDbFixture.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "kinds/dm/DMImportCmdDialog.h"
#include "support/HostTranscript.h"
#include "support/PreviewCell.h"

#include <gtest/gtest.h>

// Another session keeps the marks' table locked whole beyond the bound while
// the measurement import reads its lists: the marks that exist are not
// "not found". Every row says the lists were not read, and why, naming who
// keeps the table; the import writes nothing and says so.
TEST_F(DmDbTest, MarksKeptByAnotherSessionAreNotNamedNotFound)
{
    ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    const QStringList before = db().rows("select * from dm_meas order by 1");
    ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN; LOCK TABLE dm_elements IN ACCESS EXCLUSIVE MODE")).commandOk());
    HostTranscript transcript;
    {
        DMImportCmdDialog dialog;
        dialog.openFile(writeFile(QStringLiteral("Имя;Дата;Отметка;SN прибора\n"
                                                 "ДМ.001;15.03.2024;100,01;1234\nДМ.002;15.03.2024;10;1234\n")));
        givePerformerToAll(dialog);
        ASSERT_EQ(dialog.records().size(), 2);
        const QString holder = QStringLiteral("таблицу dm_elements держит пользователь %1").arg(TestDatabase::server().user);
        for (int row = 0; row < 2; ++row) {
            const QString status = PreviewCell(dialog.previewModel(), row, 0).text();
            EXPECT_TRUE(status.contains(QStringLiteral("не прочитаны из базы данных"))) << status.toStdString();
            EXPECT_TRUE(status.contains(holder)) << status.toStdString();
            EXPECT_FALSE(status.contains(QStringLiteral("не найдено"))) << status.toStdString();
        }
        dialog.ImportBtn_clicked();
    }
    sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("Импорт измерений не выполнен"))) << transcript.text().toStdString();
    EXPECT_FALSE(transcript.text().contains(QStringLiteral("Имя не найдено"))) << transcript.text().toStdString();
    EXPECT_EQ(db().rows("select * from dm_meas order by 1"), before);
}
