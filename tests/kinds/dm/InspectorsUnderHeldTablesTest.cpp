// The object inspector's page of every kind, opened while a colleague's
// session keeps the kind's element table locked whole beyond a short bound:
// the page says once that the element's data were not read, naming who holds
// the table, shows nothing of it editable, and "Применить" afterwards (the
// table free again) writes nothing and says why again: a page not read would
// put its blanks over the stored row. With nobody holding anything the same
// pages read their element in silence and stay editable.

#include "DmDbFixture.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "kinds/dm/DMElementInspector.h"
#include "kinds/geology/IGSElementInspector.h"
#include "kinds/ggs/GGSElementInspector.h"
#include "kinds/rp/RPElementInspector.h"
#include "kinds/ts/TSElementInspector.h"
#include "kinds/tsg/TSGElementInspector.h"
#include "kinds/tss/TSSElementInspector.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QLineEdit>
#include <QMessageBox>

#include <functional>
#include <memory>

namespace {

// A page opened on its element, with its "Применить".
struct Opened
{
    std::unique_ptr<QWidget> page;
    bool loaded = false;
    std::function<bool()> apply;
};

template <class Page>
Opened openPage(int elementId)
{
    auto page = std::make_unique<Page>();
    const bool loaded = page->loadElement(elementId);
    Page* shown = page.get();
    return {std::move(page), loaded, [shown] { return shown->applyChanges(); }};
}

struct Case
{
    const char* kind;
    const char* table;
    const char* what;  // the words of what was not read
    std::function<Opened()> open;
};

const Case kCases[] = {
    {"deformation mark", "dm_elements", "Данные марки", [] { return openPage<DMElementInspector>(12); }},
    {"thermometric well", "ts_elements", "Данные термоскважины", [] { return openPage<TSElementInspector>(21); }},
    {"geology well", "igs_elements", "Данные скважины", [] { return openPage<IGSElementInspector>(61); }},
    {"reference point", "rp_elements", "Данные элемента", [] { return openPage<RPElementInspector>(31); }},
    {"hydrogeological well", "ggs_elements", "Данные элемента", [] { return openPage<GGSElementInspector>(41); }},
    {"snow-survey point", "tss_elements", "Данные элемента", [] { return openPage<TSSElementInspector>(51); }},
    {"thermal stabiliser", "tsg_elements", "Данные элемента", [] { return openPage<TSGElementInspector>(71); }},
};

class InspectorsUnderHeldTables : public DmDbTest
{
protected:
    void SetUp() override
    {
        DmDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into states (state_id, note) values ('exist', 'Существует') on conflict do nothing;"
                  "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) overriding system"
                  " value values (21, 'ts', 'ТС-1', 'exist', 1);"
                  "insert into igs_elements (element_id, element_name, position_id, x, y, z) overriding system value"
                  " values (61, 'ИГС-1', 1, 150, 0, 10);"
                  "insert into rp_elements (element_id, type_id, element_name, state_id, position_id) overriding"
                  " system value values (31, 'rp_gl', 'Р-1', 'exist', 1);"
                  "insert into ggs_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
                  " overriding system value values (41, 'ggs', 'Г-1', 'exist', 1, 10, 20, 5, 1);"
                  "insert into tss_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
                  " overriding system value values (51, 'tss_p', 'С-1', 'exist', 1, 0, 0, 0, 1);"
                  "insert into tsg_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
                  " overriding system value values (71, 'tsg', 'ТСГ-1', 'exist', 1, 0, 0, 0, 1);");
        ASSERT_TRUE(projectContext().loadCycles());
        ASSERT_TRUE(projectContext().loadStates());
        ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        HostDialogDriver::instance().watch();
        // Every message box is read and closed; any other dialog left open is closed too.
        HostDialogDriver::instance().setHandler([this](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << box->text();
            HostDialogActions::reject(modal);
            return true;
        });
    }

    void TearDown() override
    {
        HostDialogDriver::instance().setHandler(nullptr);
        DmDbTest::TearDown();
    }

    bool hold(const QString& statement) { return sql::exec(db().conn(), statement).ok(); }

    QStringList boxes;
};

QLineEdit* nameField(const Opened& opened)
{
    return opened.page->findChild<QLineEdit*>(QStringLiteral("Name"));
}

} // namespace

TEST_F(InspectorsUnderHeldTables, APageNotReadSaysSoOnceShowsNothingEditableAndAppliesNothing)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        const QString table = QString::fromLatin1(c.table);
        const QString holder = QStringLiteral("таблицу %1 держит пользователь %2").arg(table, TestDatabase::server().user);

        // Nobody holds anything: the element is read in silence and can be edited.
        boxes.clear();
        {
            const Opened free = c.open();
            EXPECT_TRUE(free.loaded);
            EXPECT_EQ(boxes, QStringList());
            ASSERT_NE(nameField(free), nullptr);
            EXPECT_TRUE(nameField(free)->isEnabled());
            EXPECT_FALSE(nameField(free)->text().isEmpty());
        }

        const QStringList before = db().rows(QStringLiteral("select * from %1 order by 1").arg(table));
        ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE").arg(table)));
        boxes.clear();
        const Opened held = c.open();
        ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));

        EXPECT_FALSE(held.loaded);
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        const QString said = boxes.first();
        EXPECT_TRUE(said.startsWith(QStringLiteral("%1 не прочитаны из базы данных: ").arg(QString::fromUtf8(c.what))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(holder)) << said.toStdString();
        EXPECT_FALSE(nameField(held)->isEnabled());

        // The table free again, a name typed anyway is not written over the stored row.
        nameField(held)->setText(QStringLiteral("Новое"));
        boxes.clear();
        EXPECT_FALSE(held.apply());
        EXPECT_EQ(boxes, QStringList{said});
        EXPECT_EQ(db().rows(QStringLiteral("select * from %1 order by 1").arg(table)), before);
    }
}
