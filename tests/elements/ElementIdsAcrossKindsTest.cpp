#include "SyncFixture.h"

#include "elements/ElementKinds.h"
#include "elements/HeldElements.h"
#include "elements/SyncDbToDrawing.h"
#include "elements/SyncDrawingToDb.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

// The ids of different element tables coincide: every element of every kind
// of the kinds table stands on a position where each table numbers its rows
// from 1, and each rule about elements is run twice with an edit between.
// A rule that names an element by its id alone takes another kind's row.
namespace {

struct KindElement
{
    int kind;
    QString table;
    int id;
    QString name;
};

class ElementIdsAcrossKindsTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        drawing = std::make_unique<WorkingDrawing>();
        addAllKindBlockDefs(drawing->db());
        QMap<QString, int> lastId;
        for (int kind = 0; kind < ElementKindCount; ++kind) {
            const QString table = kindElementTable(kind);
            if (table.isEmpty() || kindBlockDefName(kind).isEmpty())
                continue;
            const int id = ++lastId[table];
            const QString name = QStringLiteral("%1.%2").arg(kindCode(kind)).arg(id);
            db().exec(QStringLiteral("INSERT INTO %1 (element_id, type_id, element_name, state_id, position_id, x, y, z) "
                                     "OVERRIDING SYSTEM VALUE VALUES (%2, '%3', '%4', 'exist', %5, %6, %7, 0);"
                                     "INSERT INTO %8 (element_id, props) VALUES (%2, '')")
                          .arg(table)
                          .arg(id)
                          .arg(kindCode(kind), name)
                          .arg(position())
                          .arg(10 * kind)
                          .arg(100 + id)
                          .arg(QString(table).replace("_elements", "_dynprops")));
            elements.push_back({kind, table, id, name});
        }
        // Every table holds an element 1.
        ASSERT_GE(lastId.size(), 7);
    }

    void TearDown() override
    {
        drawing.reset();
        SyncFixture::TearDown();
    }

    NcDbObjectId blockOf(const KindElement& e) const
    {
        return findElementBlock(kindBlockDefName(e.kind), "element_id", QString::number(e.id));
    }

    QString rowPlace(const KindElement& e)
    {
        return db().scalar(QStringLiteral("SELECT concat_ws('|', x, y) FROM %1 WHERE element_id = %2").arg(e.table).arg(e.id));
    }

    // Drawing to database, the position's blocks; the transcript.
    QString syncDrawing()
    {
        HostTranscript out;
        auto sets = *loadDrawingSyncSets(position());
        EXPECT_TRUE(analyseDrawingBlocks(DrawingSyncMode::Position, sets));
        return out.text();
    }

    QString syncDatabase()
    {
        HostTranscript out;
        syncDbToDrawing(position(), 3, SyncAllFamilies);
        return out.text();
    }

    QString writtenLine(int changed, const QString& names) const
    {
        const int all = int(elements.size());
        return QStringLiteral("Записано в базу данных блоков: %1 из %2%3, без изменений: %4\n")
            .arg(changed)
            .arg(all)
            .arg(names.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(names))
            .arg(all - changed);
    }

    std::unique_ptr<WorkingDrawing> drawing;
    std::vector<KindElement> elements;
};

void answerNextBox(QMessageBox::StandardButton button, QString* text)
{
    HostDialogDriver::instance().answerNext([button, text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_TRUE(box);
        *text = box->text();
        box->button(button)->click();
    });
}

} // namespace

// Drawn from the database, synced back twice with nothing changed, then each
// kind's block moved in turn: only that row is written, nothing is refused,
// and the database's next drawing keeps the move.
TEST_F(ElementIdsAcrossKindsTest, SyncBothWaysTwiceWritesEachKindsOwnRow)
{
    syncDatabase();
    for (const KindElement& e : elements)
        ASSERT_FALSE(blockOf(e).isNull()) << e.name.toStdString();
    // The first sync writes what the drawing gave the rows (rotation, scale);
    // the next ones find nothing to write.
    const QString first = syncDrawing();
    EXPECT_FALSE(first.contains(QStringLiteral("Не записано"))) << first.toStdString();
    for (int run = 0; run < 2; ++run) {
        const QString text = syncDrawing();
        EXPECT_TRUE(text.endsWith(writtenLine(0, QString()))) << run << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Не записано"))) << text.toStdString();
    }
    for (const KindElement& e : elements) {
        {
            NcDbObjectPointer<NcDbBlockReference> ref(blockOf(e), NcDb::kForWrite);
            ASSERT_TRUE(ref);
            ref->setPosition(ref->position() + NcGeVector3d(0, 3, 0));
        }
        const QString text = syncDrawing();
        EXPECT_TRUE(text.endsWith(writtenLine(1, e.name))) << e.name.toStdString() << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("изменен другим пользователем"))) << text.toStdString();
        EXPECT_EQ(rowPlace(e), QStringLiteral("%1|%2").arg(10 * e.kind).arg(103 + e.id)) << e.name.toStdString();
        // The database drawn again keeps the move, and the next sync finds nothing to write.
        const QString drawn = syncDatabase();
        EXPECT_FALSE(drawn.contains(QStringLiteral("не найден"))) << drawn.toStdString();
        {
            NcDbObjectPointer<NcDbBlockReference> ref(blockOf(e), NcDb::kForRead);
            ASSERT_TRUE(ref);
            EXPECT_DOUBLE_EQ(ref->position().y, 103 + e.id) << e.name.toStdString();
        }
        EXPECT_TRUE(syncDrawing().endsWith(writtenLine(0, QString()))) << e.name.toStdString();
    }
    for (const KindElement& e : elements)
        EXPECT_TRUE(HeldElements::of().has(e.table, e.id)) << e.name.toStdString();
}

// An element erased from the drawing is offered for deletion alone; the
// rows of other kinds with its id stay. A row another user deletes takes only
// its own block from the drawing.
TEST_F(ElementIdsAcrossKindsTest, DeletionBothWaysTakesOnlyTheKindsOwnRowAndBlock)
{
    syncDatabase();
    syncDrawing();
    const auto others = [&](const KindElement& gone) {
        QStringList places;
        for (const KindElement& e : elements)
            if (&e != &gone)
                places << e.name + ":" + rowPlace(e) + (blockOf(e).isNull() ? ":нет блока" : "");
        return places;
    };
    bool erasedInDrawing = true;
    for (const KindElement& e : elements) {
        const QStringList before = others(e);
        if (erasedInDrawing) {
            {
                NcDbObjectPointer<NcDbBlockReference> ref(blockOf(e), NcDb::kForWrite);
                ASSERT_TRUE(ref);
                ref->erase();
            }
            HostTranscript out;
            auto sets = *loadDrawingSyncSets(position());
            ASSERT_TRUE(analyseDrawingBlocks(DrawingSyncMode::Position, sets));
            QString question;
            answerNextBox(QMessageBox::Yes, &question);
            offerRowsWithoutBlocks(sets);
            EXPECT_TRUE(question.contains(QStringLiteral(":\n%1\n").arg(e.name))) << question.toStdString();
            EXPECT_TRUE(out.text().contains(QStringLiteral("Удалено из базы данных элементов: 1 (%1)").arg(e.name)))
                << out.text().toStdString();
            EXPECT_FALSE(out.text().contains(QStringLiteral("Не записано"))) << out.text().toStdString();
        } else {
            db().exec(QStringLiteral("DELETE FROM %1 WHERE element_id = %2").arg(e.table).arg(e.id));
            syncDatabase();
            EXPECT_TRUE(blockOf(e).isNull()) << e.name.toStdString();
        }
        EXPECT_EQ(rowPlace(e), QString()) << e.name.toStdString();
        EXPECT_EQ(others(e), before) << e.name.toStdString();
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        erasedInDrawing = !erasedInDrawing;
    }
}
