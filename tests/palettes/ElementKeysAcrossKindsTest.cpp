// Every door that finds, selects, highlights, deletes or edits an element,
// on a position where every element table holds an element of the same id:
// each touches its own kind's element and no other. The kinds are those of
// the kinds table the module keeps, so a kind added there is walked too.

#include "ElementListCells.h"
#include "PalettesFixture.h"

#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "elements/ElementListProxyFilterModel.h"
#include "elements/ElementRecord.h"
#include "elements/InspectedElement.h"
#include "elements/SyncDbToDrawing.h"
#include "palettes/ElementList.h"
#include "palettes/ElementListChanger.h"
#include "palettes/ElementOperations.h"
#include "palettes/KindPages.h"
#include "reports/ReportTreeFilterElementsWidget.h"
#include "support/ElementDrawing.h"
#include "support/HostTranscript.h"

#include "nrxdbgate/NrxDbGate.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QComboBox>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

namespace {

constexpr int kSharedId = 501;

// One element of each element table, all of them numbered kSharedId.
struct KindElement
{
    int kind;  // the first kind of the kinds table drawn from this element table
    ElementKey key;
    QString name;
};

class ElementKeysAcrossKinds : public PalettesDbTest
{
protected:
    void SetUp() override
    {
        PalettesDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        QSet<QString> tables;
        for (int kind = 0; kind < ElementKindCount; ++kind) {
            const QString table = kindElementTable(kind);
            if (table.isEmpty() || kindBlockDefName(kind).isEmpty() || tables.contains(table))
                continue;
            tables.insert(table);
            const QString name = QStringLiteral("%1.%2").arg(kindCode(kind)).arg(kSharedId);
            db().exec(QStringLiteral("INSERT INTO %1 (element_id, type_id, element_name, state_id, position_id, x, y, z) "
                                     "OVERRIDING SYSTEM VALUE VALUES (%2, '%3', '%4', 'exist', 1, %5, 200, 0);"
                                     "INSERT INTO %6 (element_id, props) VALUES (%2, '')")
                          .arg(table)
                          .arg(kSharedId)
                          .arg(kindCode(kind), name)
                          .arg(10 * kind)
                          .arg(QString(table).replace(QStringLiteral("_elements"), QStringLiteral("_dynprops"))));
            elements.push_back({kind, ElementKey{table, kSharedId}, name});
        }
        // Every element table of the module, one element each.
        ASSERT_EQ(elements.size(), 7u);
        drawing = std::make_unique<WorkingDrawing>();
        addAllKindBlockDefs(drawing->db());
        syncDbToDrawing(1, 3, SyncAllFamilies);
        kindpages::unregisterAll();
        registerKindPalettePages();
        // The list follows the drawing's selection from when it is made.
        list = std::make_unique<ElementList>();
    }
    void TearDown() override
    {
        HostDialogDriver::instance().clearAnswers();
        list.reset();
        kindpages::unregisterAll();
        drawing.reset();
        PalettesDbTest::TearDown();
    }

    // The row of each table's element kSharedId as the database holds it now.
    QStringList sharedRows(const QString& columns)
    {
        QStringList rows;
        for (const KindElement& e : elements)
            rows << e.key.table + QLatin1Char('|') +
                        db().scalar(QStringLiteral("SELECT coalesce((SELECT concat_ws('|', %1) FROM %2 WHERE element_id = %3), "
                                                   "'none')")
                                        .arg(columns, e.key.table)
                                        .arg(e.key.id));
        return rows;
    }
    // The rows with `changed` for the element and `before` for every other one.
    QStringList expectedRows(const KindElement& changed, const QString& now, const QString& before)
    {
        QStringList rows;
        for (const KindElement& e : elements)
            rows << e.key.table + QLatin1Char('|') + (e.key == changed.key ? now : before);
        return rows;
    }

    ElementList& page() { return *list; }
    QTableView* view() { return page().findChild<QTableView*>(QStringLiteral("ElementsModel")); }
    // The rows selected in the list, as elements.
    QList<ElementKey> selectedElements()
    {
        QList<ElementKey> selected;
        for (int row : page().selectedSourceRows())
            selected << page().elementOfRow(row);
        return selected;
    }
    // Selects the element's row as a click on its name does.
    void clickRow(const KindElement& e)
    {
        ElementListModel* model = page().tableModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (page().elementOfRow(row) == e.key) {
                const QModelIndex shown = page().proxyModel()->mapFromSource(model->index(row, ElementList::NameCol));
                view()->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                view()->setCurrentIndex(shown);
                return;
            }
        }
        ADD_FAILURE() << "no row of " << e.name.toStdString();
    }
    int rowOf(const KindElement& e)
    {
        for (int row = 0; row < page().tableModel()->rowCount(); ++row)
            if (page().elementOfRow(row) == e.key)
                return row;
        return -1;
    }

    static NcDbObjectId blockOf(const KindElement& e) { return findElementBlock(e.key); }
    // The elements numbered kSharedId whose blocks the drawing holds, one per block.
    static QList<ElementKey> sharedBlocks(NcDbDatabase* db)
    {
        QList<ElementKey> keys;
        for (const NcDbObjectId& id : modelSpaceReferences(db)) {
            const ElementKey key = ElementRecord::fromBlockReference(id).key();
            if (key.id == kSharedId)
                keys << key;
        }
        return keys;
    }

    // Answers the next message box with the button; its text goes into `said`.
    static void answerNextBox(QMessageBox::StandardButton button, QString* said)
    {
        HostDialogDriver::instance().answerNext([button, said](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            *said = box->text();
            box->button(button)->click();
        });
    }

    // Whether a line edit of the widget shows the text.
    static bool showsName(const QWidget* widget, const QString& name)
    {
        for (const QLineEdit* field : widget->findChildren<QLineEdit*>())
            if (field->text() == name)
                return true;
        return false;
    }

    std::vector<KindElement> elements;
    std::unique_ptr<WorkingDrawing> drawing;
    std::unique_ptr<ElementList> list;
};

} // namespace

// The database → drawing sync the explorer's "Вывести элементы мониторинга" runs draws each
// element once, with a block of its own kind, and each block names its own element.
TEST_F(ElementKeysAcrossKinds, EachKindIsDrawnOnceWithItsOwnBlock)
{
    EXPECT_EQ(sharedBlocks(drawing->db()).size(), elements.size());
    for (const KindElement& e : elements) {
        SCOPED_TRACE(e.name.toStdString());
        const NcDbObjectId block = blockOf(e);
        ASSERT_FALSE(block.isNull());
        const ElementRecord drawn = ElementRecord::fromBlockReference(block);
        EXPECT_EQ(drawn.key(), e.key);
        EXPECT_EQ(drawn.attributes.value(QStringLiteral("name")), e.name);
    }
    // The explorer's filter of families: each family alone draws its own element only.
    for (const KindElement& e : elements) {
        SCOPED_TRACE(e.name.toStdString());
        WorkingDrawing alone;
        addAllKindBlockDefs(alone.db());
        syncDbToDrawing(1, 3, familyFlag(kindFamily(e.kind)));
        EXPECT_EQ(sharedBlocks(alone.db()), QList<ElementKey>{e.key});
    }
}

// A block picked in the drawing selects its own row in the list and no other kind's row of the
// same id; a row picked in the list selects its own block; the zoom highlights its own block.
// Run twice, a rename of every element between.
TEST_F(ElementKeysAcrossKinds, SelectionBothWaysAndTheZoomTakeOnlyTheirOwnKind)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (const KindElement& e : elements) {
            SCOPED_TRACE(e.name.toStdString() + (pass ? " after the rename" : ""));
            setPickfirstIds({blockOf(e)});
            EXPECT_EQ(selectedElements(), QList<ElementKey>{e.key});
            EXPECT_EQ(page().findChild<QLabel*>(QStringLiteral("StatusLabel"))->text(), QStringLiteral("Выбрано: 1"));

            setPickfirstIds({});
            clickRow(e);
            EXPECT_EQ(pickfirstIds(), std::vector<NcDbObjectId>{blockOf(e)});

            setPickfirstIds({});
            page().zoomToElement();
            EXPECT_EQ(pickfirstIds(), std::vector<NcDbObjectId>{blockOf(e)});
        }
        if (pass == 0) {
            for (KindElement& e : elements) {
                const QString renamed = e.name + QStringLiteral("а");
                listCell(page().tableModel(), rowOf(e), ElementList::NameCol).setText(renamed);
                e.name = renamed;
            }
            page().reload();
        }
    }
    // The renames reached each element's own row.
    QStringList names;
    for (const KindElement& e : elements)
        names << e.key.table + QLatin1Char('|') + e.name;
    EXPECT_EQ(sharedRows(QStringLiteral("element_name")), names);
}

// The object inspector and the passport open on the element of the block's own kind; an
// inspector page writes only while its block still draws that very element.
TEST_F(ElementKeysAcrossKinds, InspectorAndPassportShowTheirOwnKindsElement)
{
    for (const KindElement& e : elements) {
        SCOPED_TRACE(e.name.toStdString());
        const NcDbObjectId block = blockOf(e);
        const ElementRecord record = ElementRecord::fromBlockReference(block);
        ASSERT_EQ(record.key(), e.key);
        if (kindpages::hasInspector(e.key.table)) {
            std::unique_ptr<QWidget> inspector(kindpages::makeInspector(record.key(), record, block));
            ASSERT_TRUE(inspector);
            EXPECT_TRUE(showsName(inspector.get(), e.name));
        }
        std::unique_ptr<QDialog> passport(kindpages::makePassport(e.key, nullptr));
        if (passport)
            EXPECT_TRUE(showsName(passport.get(), e.name));
        for (const KindElement& other : elements)
            EXPECT_EQ(inspectedElementRefusal(nullptr, block, other.key).isEmpty(), other.key == e.key)
                << other.name.toStdString();
    }
}

// An inspector page handed another kind's block that carries its element's id writes nothing
// through it: that block draws the other kind's element. The user is told to pick the element
// again; every table's row and every block keep their names.
TEST_F(ElementKeysAcrossKinds, AnInspectorWritesNothingThroughAnotherKindsBlock)
{
    const QStringList rowsBefore = sharedRows(QStringLiteral("element_name"));
    for (const KindElement& e : elements) {
        if (!kindpages::hasInspector(e.key.table))
            continue;
        for (const KindElement& other : elements) {
            if (other.key == e.key)
                continue;
            SCOPED_TRACE(e.name.toStdString() + " shown with the block of " + other.name.toStdString());
            const NcDbObjectId block = blockOf(other);
            std::unique_ptr<QWidget> inspector(
                kindpages::makeInspector(e.key, ElementRecord::fromBlockReference(block), block));
            ASSERT_TRUE(inspector);
            inspector->findChild<QLineEdit*>(QStringLiteral("Name"))->setText(e.name + QStringLiteral("б"));
            QString said;
            answerNextBox(QMessageBox::Ok, &said);
            inspector->findChild<QPushButton*>(QStringLiteral("ApplyBtn"))->click();
            HostDialogDriver::instance().clearAnswers();
            EXPECT_EQ(said, QStringLiteral("Элемент не найден в открытом чертеже: выберите его в чертеже заново"));
            EXPECT_EQ(sharedRows(QStringLiteral("element_name")), rowsBefore);
            for (const KindElement& drawn : elements)
                EXPECT_EQ(attributeText(blockOf(drawn), QStringLiteral("name")), drawn.name) << drawn.name.toStdString();
        }
    }
}

// A state change and a delete from the list, on the row a block picked in the drawing selected,
// write only that element's row.
TEST_F(ElementKeysAcrossKinds, StateChangeAndDeletionFromTheListTouchOnlyTheirOwnKind)
{
    for (const KindElement& e : elements) {
        SCOPED_TRACE(e.name.toStdString());
        setPickfirstIds({blockOf(e)});
        HostDialogDriver::instance().answerNext([](QWidget* w) {
            auto* chooser = qobject_cast<ElementListChanger*>(w);
            ASSERT_NE(chooser, nullptr);
            chooser->combo()->setCurrentIndex(chooser->combo()->findData(QStringLiteral("lost")));
            chooser->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        });
        page().changeSelectedState();
        EXPECT_EQ(sharedRows(QStringLiteral("state_id")), expectedRows(e, QStringLiteral("lost"), QStringLiteral("exist")));
        db().exec(QStringLiteral("UPDATE %1 SET state_id = 'exist' WHERE element_id = %2").arg(e.key.table).arg(e.key.id));
        page().reload();
    }

    QStringList deleted;
    for (const KindElement& e : elements) {
        SCOPED_TRACE(e.name.toStdString());
        setPickfirstIds({blockOf(e)});
        QString asked;
        answerNextBox(QMessageBox::Yes, &asked);
        HostTranscript said;
        page().deleteSelected();
        EXPECT_EQ(asked, QStringLiteral("Будет выполнено удаление следующих элементов: \n %1 \n Продолжить?").arg(e.name));
        EXPECT_EQ(said.text(), QStringLiteral("Удален элемент %1").arg(e.name));
        deleted << e.key.table;
        QStringList expected;
        for (const KindElement& other : elements)
            expected << other.key.table + QLatin1Char('|') + (deleted.contains(other.key.table) ? QStringLiteral("none") : other.name);
        EXPECT_EQ(sharedRows(QStringLiteral("element_name")), expected);
    }
}

// The statements of the list and the purge take the element's key: one row of one table.
TEST_F(ElementKeysAcrossKinds, TheListsStatementsWriteOneTablesRow)
{
    PGconn* conn = projectContext().connection();
    for (const KindElement& e : elements) {
        SCOPED_TRACE(e.name.toStdString());
        ASSERT_TRUE(updateElementState(conn, e.key, QStringLiteral("lost")));
        EXPECT_EQ(sharedRows(QStringLiteral("state_id")), expectedRows(e, QStringLiteral("lost"), QStringLiteral("exist")));
        ASSERT_TRUE(updateElementPosition(conn, e.key, 2));
        EXPECT_EQ(sharedRows(QStringLiteral("position_id")), expectedRows(e, QStringLiteral("2"), QStringLiteral("1")));
        db().exec(QStringLiteral("UPDATE %1 SET state_id = 'exist', position_id = 1 WHERE element_id = %2")
                      .arg(e.key.table)
                      .arg(e.key.id));
    }
    for (const KindElement& e : elements) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(page().purgeAndDeleteElement(e.key), ElementList::Deleted);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE element_id = %2").arg(e.key.table).arg(e.key.id)),
                  QStringLiteral("0"));
        page().reload();
    }
}

// The report generator's choice of elements gives each element with its kind's table.
TEST_F(ElementKeysAcrossKinds, TheReportsChoiceOfElementsNamesTheirKind)
{
    const struct
    {
        int widgetKind;
        const char* table;
    } kinds[] = {{0, "ts_elements"}, {1, "dm_elements"}, {2, "rp_elements"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.table);
        ReportTreeFilterElementsWidget widget;
        widget.elementKind = k.widgetKind;
        widget.loadElements();
        widget.checkAll();
        const QList<ElementKey> chosen = widget.checkedElements();
        ASSERT_FALSE(chosen.isEmpty());
        for (const ElementKey& element : chosen)
            EXPECT_EQ(element.table, QString::fromLatin1(k.table));
        EXPECT_EQ(std::count(chosen.cbegin(), chosen.cend(), ElementKey{QString::fromLatin1(k.table), kSharedId}), 1);
    }
}
