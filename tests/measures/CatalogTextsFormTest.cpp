#include "MeasuresFixture.h"
#include "measures/DeviceForm.h"
#include "measures/PerformerForm.h"
#include "support/StatementCounter.h"

#include <QLineEdit>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct TextsEditor
{
    const char* name;
    std::function<CatalogTextsForm*()> make;
    QString table, key;
    // The three text columns, in the order of the form's fields.
    QString columns;
    // The field of the first column.
    const char* field;
};

QString rowOf(TestDatabase& db, const TextsEditor& editor)
{
    QStringList shown;
    for (const QString& column : editor.columns.split(QLatin1Char(',')))
        shown << QStringLiteral("coalesce(%1, '<null>')").arg(column);
    return db.scalar(QStringLiteral("select concat_ws('|', %1) from %2 where %3 = 1")
                         .arg(shown.join(QLatin1Char(',')), editor.table, editor.key));
}

} // namespace

class CatalogTextsFormTest : public MeasuresDbTest
{
};

// A device or performer saved unchanged writes nothing, a NULL text kept
// NULL; a changed field writes that one column and leaves the others alone.
TEST_F(CatalogTextsFormTest, EditorsWriteOnlyTheTextsTheUserChanged)
{
    const TextsEditor editors[] = {
        {"прибор", [] { return new DeviceForm; }, "devices", "device_id", "name,serial,description", "Name"},
        {"исполнитель", [] { return new PerformerForm; }, "performers", "performer_id", "fullname,name,post", "FullName"},
    };
    for (const TextsEditor& editor : editors) {
        SCOPED_TRACE(editor.name);
        db().exec(QStringLiteral("update %1 set (%2) = (null, null, null) where %3 = 1")
                      .arg(editor.table, editor.columns, editor.key));
        std::unique_ptr<CatalogTextsForm> form(editor.make());
        ASSERT_TRUE(form->loadRow(1));
        {
            StatementCounter counter(ctx().connection());
            form->SaveBtn_clicked();
            EXPECT_EQ(counter.statements().size(), 0u);
        }
        EXPECT_EQ(rowOf(db(), editor), "<null>|<null>|<null>");

        form.reset(editor.make());
        ASSERT_TRUE(form->loadRow(1));
        form->findChild<QLineEdit*>(editor.field)->setText(QStringLiteral("O'Brien; \"нов\""));
        form->SaveBtn_clicked();
        EXPECT_EQ(rowOf(db(), editor), "O'Brien; \"нов\"|<null>|<null>");
    }
}
