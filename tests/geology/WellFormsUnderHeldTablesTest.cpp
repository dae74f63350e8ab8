// The geology well's passport and layer editor while a colleague's session
// keeps a table they read locked whole (ACCESS EXCLUSIVE, as VACUUM FULL or
// ALTER do) beyond a short bound. A form whose lists, geology or layers were
// refused says so once, naming who holds the table, and closes as soon as it
// is shown: a well never shows as one without layers (saving that would
// delete them). A refused check of a new name is neither "free" nor "taken":
// it is said and nothing is written. With nobody holding anything the same
// forms open and write in silence.

#include "GeologyFixture.h"

#include "core/Sql.h"
#include "kinds/geology/IGSElementPassport.h"
#include "kinds/geology/IGSLayerEditorDialog.h"
#include "support/HostTranscript.h"

#include <QApplication>
#include <QLineEdit>

#include <functional>

namespace {

using HoldNow = std::function<void()>;

// Shown and given the events that follow its showing: still open, or closed at once.
bool staysOpen(QDialog& dialog)
{
    dialog.show();
    QApplication::processEvents();
    return dialog.isVisible();
}

struct Case
{
    const char* form;
    const char* table;
    // The start and the end of what the user is told.
    const char* said;
    const char* end;
    // Whether the form did its work (opened, wrote) for the well; `holdNow`
    // takes the table once the form is ready for the step that reads it.
    std::function<bool(const HoldNow& holdNow, int well)> run;
};

bool passportOpens(const HoldNow& holdNow, int well)
{
    holdNow();
    IGSElementPassport passport;
    passport.loadElement(well);
    return staysOpen(passport);
}

bool editorOpens(const HoldNow& holdNow, int well)
{
    holdNow();
    IGSLayerEditorDialog editor;
    editor.setElementId(well);
    editor.loadLayers();
    editor.refreshTable();
    return staysOpen(editor);
}

const char kWellUnread[] = "Данные скважины не прочитаны из базы данных: ";
const char kPassportClosed[] = "Окно паспорта закрыто, ничего не изменено.";
const char kEditorClosed[] = "Окно слоев закрыто, ничего не изменено.";

const Case kCases[] = {
    {"passport", "igs_types", "Списки типов и позиций не прочитаны из базы данных: ", kPassportClosed, passportOpens},
    {"passport", "igs_elements", kWellUnread, kPassportClosed, passportOpens},
    {"passport", "igs_geology_elements", kWellUnread, kPassportClosed, passportOpens},
    {"passport", "igs_geology_layers", kWellUnread, kPassportClosed, passportOpens},
    {"layer editor", "geology_ege_catalog", "Каталог ИГЭ не прочитан из базы данных: ", kEditorClosed, editorOpens},
    {"layer editor", "igs_geology_layers", "Слои скважины не прочитаны из базы данных: ", kEditorClosed, editorOpens},
    {"passport rename", "igs_elements", "Имена элементов позиции не прочитаны из базы данных: ", "Элемент не изменен.",
     [](const HoldNow& holdNow, int well) {
         IGSElementPassport passport;
         EXPECT_TRUE(passport.loadElement(well));
         passport.findChild<QLineEdit*>(QStringLiteral("ElementName"))->setText(QStringLiteral("C-9"));
         holdNow();
         return passport.applyChanges();
     }},
};

class WellFormsUnderHeldTables : public GeologyFixture
{
protected:
    void SetUp() override
    {
        GeologyFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const int clay = addEge("ИГЭ-1", "Глина", "CLAY");
        addLayer("igs_geology_layers", m_well, clay, 0, 1);
        db().exec(QStringLiteral("insert into igs_geology_elements (element_id, description) values (%1, 'скважина')")
                      .arg(m_well));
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
        GeologyFixture::TearDown();
    }

    bool hold(const QString& statement) { return sql::exec(db().conn(), statement).ok(); }
    QStringList stored()
    {
        return db().rows(QStringLiteral("select element_name from igs_elements order by element_id"))
               + db().rows(QStringLiteral("select * from igs_geology_layers order by layer_id"));
    }

    QStringList boxes;
};

} // namespace

TEST_F(WellFormsUnderHeldTables, EachFormSaysWhatWasRefusedNamingTheHolderAndWritesNothing)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 held").arg(QLatin1String(c.form), QLatin1String(c.table)).toStdString());
        const QString table = QLatin1String(c.table);
        const QString holder = QStringLiteral("таблицу %1 держит пользователь %2").arg(table, TestDatabase::server().user);
        db().exec(QStringLiteral("update igs_elements set element_name = 'C-1' where element_id = %1").arg(m_well));

        // Nobody holds anything: the form does its work, nothing refused is said.
        boxes.clear();
        {
            HostTranscript out;
            EXPECT_TRUE(c.run([] {}, m_well));
            for (const QString& box : boxes)
                EXPECT_FALSE(box.contains(QStringLiteral("не прочитан"))) << box.toStdString();
            EXPECT_FALSE(out.text().contains(QStringLiteral("не прочитан"))) << out.text().toStdString();
        }
        db().exec(QStringLiteral("update igs_elements set element_name = 'C-1' where element_id = %1").arg(m_well));

        boxes.clear();
        HostTranscript out;
        QStringList before;
        const bool worked = c.run(
            [&] {
                before = stored();
                ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE").arg(table)));
            },
            m_well);
        ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));

        EXPECT_FALSE(worked);
        EXPECT_EQ(stored(), before);
        // Said once, at once, over the form's opener and on the command line, naming the holder.
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8(c.said))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(holder)) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().endsWith(QString::fromUtf8(c.end))) << boxes.first().toStdString();
        EXPECT_TRUE(out.text().contains(boxes.first())) << out.text().toStdString();
    }
}
