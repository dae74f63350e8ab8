/*
 * Checks the depth-stack functions, the layer editor dialog and its two cell delegates, the dialog
 * against a test database. A dialog is opened on a well, changed through its item model, slots or
 * delegate, and then compared in two places: the layers it holds in memory and the rows stored in
 * the table. The two differ until a save succeeds, so reopening a dialog starts again from the
 * stored rows. Message boxes are answered by answerBox, which has to be called before the step
 * that raises the box and collects its text in a list.
 */
#include "GeologyFixture.h"

#include "kinds/geology/GeologyLayer.h"
#include "kinds/geology/IGSLayerEGEDelegate.h"
#include "kinds/geology/IGSLayerEditorDialog.h"
#include "kinds/geology/IGSLayerHatchDelegate.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {

// Only the depths are filled in and nothing is put in order here, so a test can pass in gaps or
// reversed depths on purpose.
QVector<GeologyLayer> stack(const QVector<QPair<double, double>>& depths)
{
    QVector<GeologyLayer> layers;
    for (const auto& d : depths) {
        GeologyLayer l;
        l.depth_from = d.first;
        l.depth_to = d.second;
        layers << l;
    }
    return layers;
}

// Turns a whole stack into one text such as "0-2 2-5", so a single comparison covers the count,
// the order and both depths of the rows. An empty stack gives an empty text.
QString depths(const QVector<GeologyLayer>& layers)
{
    QStringList parts;
    for (const GeologyLayer& l : layers)
        parts << QStringLiteral("%1-%2").arg(l.depth_from).arg(l.depth_to);
    return parts.join(' ');
}

} // namespace

TEST(GeologyLayers, RestackAndValidation)
{
    // Restacking keeps each thickness (2, 2, 1) and lets a row start where the one above ends.
    // From row 0 the first start becomes 0, giving 0-2, 2-4, 4-5, which also closes the gap
    // between 5 and 6.
    QVector<GeologyLayer> layers = stack({{1, 3}, {3, 5}, {6, 7}});
    restackLayers(layers, 0);
    EXPECT_EQ(depths(layers), "0-2 2-4 4-5");
    layers = stack({{0, 2}, {3, 4}});
    restackLayers(layers, 2);  // nothing below the last row
    EXPECT_EQ(depths(layers), "0-2 3-4");
    // An index past the end or below zero is accepted and changes nothing.
    restackLayers(layers, 5);
    restackLayers(layers, -1);
    EXPECT_EQ(depths(layers), "0-2 3-4");
    // Starting at row 1 leaves row 0 alone: row 1 takes its start from the end above, 2, and with
    // its thickness of 1 ends at 3.
    restackLayers(layers, 1);
    EXPECT_EQ(depths(layers), "0-2 2-3");

    // An empty fault means the layer is valid. It also selects the expected text of layersFault,
    // which adds the row prefix only when there is a fault.
    struct Case { double from, to; const char* fault; };
    const Case cases[] = {
        {0, 1, ""},
        {-0.5, 1, "Глубина начала не может быть отрицательной"},
        {1, 1, "Глубина конца должна быть больше глубины начала"},
        {2, 1, "Глубина конца должна быть больше глубины начала"},
    };
    for (const Case& c : cases) {
        // The tested layer stands second, behind a valid one, so index 1 has to be reported as row
        // 2. The first case repeats the depths 0-1 of the layer above and still passes: the check
        // looks at a layer's own depths.
        const QVector<GeologyLayer> one = stack({{0, 1}, {c.from, c.to}});
        EXPECT_EQ(layerFault(one, 1), QString::fromUtf8(c.fault)) << c.from << " " << c.to;
        EXPECT_EQ(layersFault(one), *c.fault ? QStringLiteral("Ошибка в строке 2: ") + QString::fromUtf8(c.fault)
                                              : QString());
    }
    // An index into an empty stack is a fault, but the empty stack as a whole is valid. Saving a
    // well whose layers were all deleted depends on the second rule.
    EXPECT_EQ(layerFault(stack({}), 0), QStringLiteral("Неверный индекс строки"));
    EXPECT_EQ(layersFault(stack({})), QString());
    EXPECT_EQ(depthText(1234.5678), "1234.5678");
    // depthText writes as many digits as the double needs: a third keeps sixteen, and 0.1 + 0.2 is
    // not tidied to 0.3. Shorter text would change the depth it stands for.
    EXPECT_EQ(depthText(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(depthText(12.5), "12.5");
    EXPECT_EQ(depthText(0.1 + 0.2), "0.30000000000000004");
}

class LayerEditor : public GeologyFixture
{
protected:
    // The well's id has to be set before the layers are loaded, and the table is filled from the
    // loaded layers, so the three calls keep this order. The dialog is never shown.
    std::unique_ptr<IGSLayerEditorDialog> open(int well)
    {
        auto d = std::make_unique<IGSLayerEditorDialog>();
        d->setElementId(well);
        d->loadLayers();
        d->refreshTable();
        return d;
    }
    QStandardItemModel* model(IGSLayerEditorDialog& d) { return d.model(); }
    // Goes through the view's selection, the way a click does, because the dialog's row operations
    // and buttons depend on the selected row.
    void select(IGSLayerEditorDialog& d, int row) { d.findChild<QTableView*>("LayersTable")->selectRow(row); }
    // Gives each row as "ege|from|to|description", with " / " between rows. The COALESCE makes a
    // NULL description readable as <null>, so it can't be mistaken for an empty one.
    QString stored(int well)
    {
        return db().rows(QStringLiteral("SELECT ege_id, depth_from, depth_to, COALESCE(description, '<null>') "
                                        "FROM igs_geology_layers WHERE element_id = %1 ORDER BY depth_from").arg(well))
            .join(" / ");
    }
};

TEST_F(LayerEditor, FormAndAddToEmptyWell)
{
    // The codes are added in reverse, so the lower id belongs to ИГЭ-2. The new layer below must
    // take the lowest id, not the first code.
    const int second = addEge("ИГЭ-2", "Песок", "SAND");
    const int first = addEge("ИГЭ-1", "Глина", "CLAY");
    auto d = open(m_well);
    EXPECT_EQ(d->tableName(), "igs_geology_layers");
    EXPECT_EQ(d->windowTitle(), "BaseLayerEditorDialog");
    EXPECT_EQ(d->size(), QSize(1022, 591));
    // An empty table has no selected row, and these four buttons act on one.
    for (const char* name : {"MoveUpBtn", "MoveDownBtn", "DuplicateLayerBtn", "DeleteLayerBtn"})
        EXPECT_FALSE(d->findChild<QPushButton*>(name)->isEnabled()) << name;
    EXPECT_EQ(model(*d)->rowCount(), 0);

    d->findChild<QPushButton*>("AddLayerBtn")->click();
    ASSERT_EQ(d->layers().size(), 1);
    const GeologyLayer& l = d->layers()[0];
    EXPECT_EQ(l.ege_id, std::min(first, second));
    // With no layer above, the new one starts at 0 and is 1 thick.
    EXPECT_EQ(depths(d->layers()), "0-1");
    EXPECT_EQ(model(*d)->item(0, 0)->text(), "0.00");
    EXPECT_EQ(model(*d)->item(0, 1)->text(), "1.00");
    EXPECT_EQ(model(*d)->item(0, 4)->text(), QStringLiteral("ИГЭ-2 - Песок"));
    // A row not yet in the database carries -1 here, the same value a duplicated layer has as its
    // layer_id in the next test.
    EXPECT_EQ(model(*d)->item(0, 0)->data(Qt::UserRole + 1).toInt(), -1);
    EXPECT_EQ(model(*d)->item(0, 3)->data(Qt::DecorationRole).value<QPixmap>().size(), QSize(120, 50));
    // The new row is selected: delete and duplicate enabled, no move.
    EXPECT_TRUE(d->findChild<QPushButton*>("DeleteLayerBtn")->isEnabled());
    EXPECT_FALSE(d->findChild<QPushButton*>("MoveUpBtn")->isEnabled());
    EXPECT_FALSE(d->findChild<QPushButton*>("MoveDownBtn")->isEnabled());
}

TEST_F(LayerEditor, StackOperations)
{
    const int ege = addEge("ИГЭ-1", "Глина", "CLAY");
    const int other = addEge("ИГЭ-2", "Песок");
    // Thicknesses 2, 3 and 1 and the descriptions a, b and c all differ, so every move or deletion
    // shows up in the depths as well as in the texts.
    addLayer("igs_geology_layers", m_well, ege, 0, 2, "a");
    addLayer("igs_geology_layers", m_well, other, 2, 5, "b");
    addLayer("igs_geology_layers", m_well, ege, 5, 6, "c");
    {
        auto d = open(m_well);
        EXPECT_EQ(depths(d->layers()), "0-2 2-5 5-6");
        QStringList seen;
        select(*d, 0);
        answerBox(&seen, "No");
        d->onDeleteLayer();
        EXPECT_EQ(depths(d->layers()), "0-2 2-5 5-6");
        answerBox(&seen, "Yes");
        d->onDeleteLayer();
        // Without the first layer, the remaining thicknesses 3 and 1 are stacked again from 0.
        EXPECT_EQ(depths(d->layers()), "0-3 3-4");
        EXPECT_EQ(seen, QStringList({QStringLiteral("Подтверждение: Удалить выбранный слой?"),
                                     QStringLiteral("Подтверждение: Удалить выбранный слой?")}));
        d->onDeleteLayer();  // nothing selected after a delete
        EXPECT_EQ(d->layers().size(), 2);
    }
    {
        // The deletion above was never saved, so this dialog loads all three layers again.
        auto d = open(m_well);
        select(*d, 1);
        d->onMoveLayerUp();
        // The rows swap whole and keep their thickness: b (3) becomes 0-3 and a (2) becomes 3-5.
        // Layer c stays at 5-6 because the sum above it is unchanged.
        EXPECT_EQ(depths(d->layers()), "0-3 3-5 5-6");
        EXPECT_EQ(d->layers()[0].description, "b");
        EXPECT_EQ(d->layers()[1].ege_id, ege);
        d->onMoveLayerDown();  // row 0 is selected now
        EXPECT_EQ(depths(d->layers()), "0-2 2-5 5-6");
        EXPECT_EQ(d->layers()[1].description, "b");
        select(*d, 0);
        d->onDuplicateLayer();
        // The copy goes to the bottom, not under its source: a is 2 thick and the stack ends at 6,
        // hence 6-8. It has no stored id of its own yet.
        EXPECT_EQ(depths(d->layers()), "0-2 2-5 5-6 6-8");
        EXPECT_EQ(d->layers()[3].description, "a");
        EXPECT_EQ(d->layers()[3].layer_id, -1);
        // Without a selection the three calls must return and leave all four layers as they are.
        d->findChild<QTableView*>("LayersTable")->clearSelection();
        d->onDuplicateLayer();
        d->onMoveLayerUp();
        d->onMoveLayerDown();
        EXPECT_EQ(d->layers().size(), 4);
    }
    // A new layer after a last one ending at 6.
    auto d = open(m_well);
    d->onAddLayer();
    EXPECT_EQ(depths(d->layers()), "0-2 2-5 5-6 6-7");
}

TEST_F(LayerEditor, CellEdits)
{
    const int ege = addEge("ИГЭ-1", "Глина", "CLAY");
    // This one has no hatch pattern, so the icon checked at the end of the test shows the bare
    // colour.
    const int plain = addEge("ИГЭ-2", "Песок", QString(), "#00FF00");
    // Columns 0, 1 and 2 are start, end and thickness. `after` is the whole stack once the edit is
    // handled, `boxes` the number of messages expected and `box` the text of the first.
    struct Case { int row, column; QVariant value; const char* after; int boxes; const char* box; };
    const char* const order = "Ошибка валидации: Глубина конца должна быть больше глубины начала";
    // The stack is 0-2 2-5 before each edit. An end of 2.5, typed with a point or a comma, moves
    // the next layer to 2.5-5.5 as it stays 3 thick. A thickness of 0 or -1 is dropped without a
    // message, and so is 3.0005, which differs from 3 by only 0.0005. An end at or above its own
    // start is different: the user is told, yet the layer keeps the value, as in 0-0 0-3.
    const Case cases[] = {
        {0, 1, "2.5", "0-2.5 2.5-5.5", 0, ""},
        {0, 1, "2,5", "0-2.5 2.5-5.5", 0, ""},
        {1, 2, "1", "0-2 2-3", 0, ""},
        {1, 2, "0", "0-2 2-5", 0, ""},
        {1, 2, "-1", "0-2 2-5", 0, ""},
        // A text that is no number keeps the layer and says so.
        {1, 2, "abc", "0-2 2-5", 1, "Внимание: Неверное числовое значение: abc"},
        {1, 2, "3.0005", "0-2 2-5", 0, ""},
        {0, 1, "abc", "0-2 2-5", 1, "Внимание: Неверное числовое значение: abc"},
        {0, 1, "1.2.3", "0-2 2-5", 1, "Внимание: Неверное числовое значение: 1.2.3"},
        {0, 1, "2", "0-2 2-5", 0, ""},
        {0, 1, "0", "0-0 0-3", 1, order},
        {1, 1, "1", "0-2 2-1", 1, order},
    };
    addLayer("igs_geology_layers", m_well, ege, 0, 2);
    addLayer("igs_geology_layers", m_well, ege, 2, 5);
    for (const Case& c : cases) {
        // Nothing is saved in this loop, so a new dialog per case undoes the edit before.
        auto d = open(m_well);
        QStringList seen;
        // The change handler runs inside setData, so the answer has to be waiting before that
        // call.
        for (int i = 0; i < c.boxes; ++i)
            answerBox(&seen, "Ok");
        model(*d)->setData(model(*d)->index(c.row, c.column), c.value, Qt::EditRole);
        EXPECT_EQ(depths(d->layers()), c.after) << c.row << "," << c.column << " " << c.value.toString().toStdString();
        EXPECT_EQ(seen.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(seen.value(0), QString::fromUtf8(c.box));
        }
    }
    // The thickness cell follows a depth edit; the change handler is connected again.
    auto d = open(m_well);
    model(*d)->setData(model(*d)->index(0, 1), "2.5", Qt::EditRole);
    EXPECT_EQ(model(*d)->item(0, 2)->text(), "2.50");
    EXPECT_EQ(model(*d)->item(1, 0)->text(), "2.50");
    model(*d)->setData(model(*d)->index(1, 2), "1", Qt::EditRole);
    EXPECT_EQ(depths(d->layers()), "0-2.5 2.5-3.5");
    // The quotes and the %1 must pass through as plain characters and not be taken for a place
    // marker.
    model(*d)->setData(model(*d)->index(1, 5), QStringLiteral("глина 'серая' %1"), Qt::EditRole);
    EXPECT_EQ(d->layers()[1].description, QStringLiteral("глина 'серая' %1"));

    // The EGE column through its delegate: text order of ids, display text and hatch follow.
    IGSLayerEGEDelegate delegate;
    QWidget parent;
    const QModelIndex egeCell = model(*d)->index(0, 4);
    // Declared after its parent, the editor is destroyed first and takes itself off the parent's
    // child list, so it is not deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), egeCell));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_TRUE(combo);
    QStringList keys;
    for (int i = 0; i < combo->count(); ++i)
        keys << combo->itemData(i).toString();
    QStringList expected = {QString::number(ege), QString::number(plain)};
    // The delegate lists ids in text order, where "10" comes before "9". Sorting them as numbers
    // would break the comparison once the ids differ in length.
    std::sort(expected.begin(), expected.end());  // as texts
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(combo->currentData().toInt(), ege);
    combo->setCurrentIndex(combo->findData(plain));
    // Writing to the model runs the dialog's change handler, which copies the colour of the chosen
    // EGE into the layer and rebuilds the text and the icon.
    delegate.setModelData(combo, model(*d), egeCell);
    EXPECT_EQ(d->layers()[0].ege_id, plain);
    EXPECT_EQ(d->layers()[0].color_hex, "#00FF00");
    EXPECT_EQ(model(*d)->item(0, 4)->text(), QStringLiteral("ИГЭ-2 - Песок"));
    const QImage icon = model(*d)->item(0, 3)->data(Qt::DecorationRole).value<QPixmap>().toImage();
    EXPECT_EQ(icon.pixel(60, 25), QColor("#00FF00").rgb());  // no pattern: a plain box of the colour
}

TEST_F(LayerEditor, AtomicSave)
{
    const int ege = addEge("ИГЭ-1", "Глина", "CLAY");
    addLayer("igs_geology_layers", m_well, ege, 0, 2, "old");
    // A layer in the other table, which no save in this test may touch. It is counted near the
    // end.
    addLayer("ts_geology_layers", m_tsWell, ege, 0, 9, "ts");
    const QString before = stored(m_well);
    // The quote, the %1 and the semicolon would each change a statement put together from strings.
    // The text must come back from the table exactly as typed.
    const QString hostile = QStringLiteral("it's '%1'; DROP TABLE igs_geology_layers; --");

    // An EGE the catalogue does not hold is refused by the server: nothing changes.
    {
        auto d = open(m_well);
        // Row 0 is valid and only this second row gets the unknown id. Unchanged rows afterwards
        // show that the save is undone as a whole.
        d->onAddLayer();
        d->model()->setData(d->model()->index(1, 5), hostile, Qt::EditRole);
        d->model()->setData(d->model()->index(1, 4), 999999, Qt::UserRole);
        QStringList seen;
        answerBox(&seen, "Ok");
        d->onSaveClicked();
        ASSERT_EQ(seen.size(), 1);
        EXPECT_TRUE(seen[0].startsWith(QStringLiteral("Ошибка: Ошибка при сохранении слоя (ege_id=999999): "))) << seen[0].toStdString();
        EXPECT_EQ(d->result(), 0);
        EXPECT_EQ(stored(m_well), before);
    }
    // A layer without an EGE blocks the save before anything is written.
    {
        db().exec(QStringLiteral("INSERT INTO igs_geology_layers (element_id, ege_id, depth_from, depth_to) "
                                 "VALUES (%1, NULL, 2, 3)").arg(m_well));
        const QString withNull = stored(m_well);
        auto d = open(m_well);
        QStringList seen;
        answerBox(&seen, "Ok");
        d->saveLayers();
        EXPECT_EQ(seen, QStringList(QStringLiteral("Ошибка: Ошибка: слой имеет невалидный ИГЭ (ege_id = 0)")));
        EXPECT_EQ(stored(m_well), withNull);
        // Puts the table back to `before`, which the next blocks compare with.
        db().exec("DELETE FROM igs_geology_layers WHERE ege_id IS NULL");
    }
    // Invalid rows are refused with the row's message.
    {
        auto d = open(m_well);
        QStringList seen;
        answerBox(&seen, "Ok");
        d->model()->setData(d->model()->index(0, 1), "0", Qt::EditRole);
        // Two boxes come up: one for the edit itself, which makes the layer 0-0, and one for the
        // refused save. The second is compared below, hence value(1).
        answerBox(&seen, "Ok");
        d->saveLayers();
        EXPECT_EQ(seen.value(1), QStringLiteral("Ошибка валидации: Ошибка в строке 1: Глубина конца должна быть больше "
                                                 "глубины начала"));
        EXPECT_EQ(stored(m_well), before);
    }
    // A good save: every digit typed, hostile text stored as typed, empty description NULL.
    {
        auto d = open(m_well);
        d->model()->setData(d->model()->index(0, 1), "1234.5678", Qt::EditRole);
        d->model()->setData(d->model()->index(0, 5), hostile, Qt::EditRole);
        d->onAddLayer();
        QStringList seen;
        answerBox(&seen, "Ok");
        d->saveLayers();
        EXPECT_EQ(seen, QStringList(QStringLiteral("Успех: Слои успешно сохранены")));
        EXPECT_EQ(d->result(), int(QDialog::Accepted));
        // The cells show two decimals, but four are stored, so the save takes the depth from the
        // layer and not from the cell's text. The added layer starts at 1234.5678 and is 1 thick.
        EXPECT_EQ(stored(m_well), QStringLiteral("%1|0|1234.5678|%2 / %1|1234.5678|1235.5678|<null>").arg(ege).arg(hostile));
    }
    // The thermometric well's layers are untouched; an empty list removes every layer.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM ts_geology_layers"), "1");
    auto d = open(m_well);
    select(*d, 0);
    QStringList seen;
    answerBox(&seen, "Yes");
    d->onDeleteLayer();
    // A deletion clears the selection, so the next row has to be selected again.
    select(*d, 0);
    answerBox(&seen, "Yes");
    d->onDeleteLayer();
    answerBox(&seen, "Ok");
    d->saveLayers();
    EXPECT_EQ(seen.last(), QStringLiteral("Успех: Слои успешно сохранены"));
    EXPECT_EQ(stored(m_well), QString());

    // Cancel asks first.
    auto c = open(m_well);
    answerBox(&seen, "Cancel");
    c->onCancelClicked();
    EXPECT_EQ(c->result(), 0);
    EXPECT_TRUE(seen.last().endsWith(QStringLiteral("Изменения не сохранятся")));
}

TEST(GeologyHatchDelegate, PaintsColourAndPattern)
{
    // The call names no delegate, so what it clears is shared. Calling it before and after keeps
    // this test apart from the others.
    clearHatchPatterns();
    IGSLayerHatchDelegate delegate(nullptr, QStringLiteral(VELKA_SOURCE_DIR "/resources/pats/"));
    QStandardItemModel model(4, 1);
    struct Case { QString pattern; QString color; QRgb fill; };
    // A colour counts only as # with hexadecimal digits. Without the #, or with letters such as G,
    // the cell is filled white.
    const Case cases[] = {
        {QString(), "#FF0000", qRgb(255, 0, 0)},
        {QString(), "FF0000", qRgb(255, 255, 255)},
        {QString(), "#GGHHII", qRgb(255, 255, 255)},
        {"CLAY", "#0000FF", qRgb(0, 0, 255)},
    };
    for (int i = 0; i < 4; ++i) {
        model.setData(model.index(i, 0), cases[i].pattern, Qt::UserRole + 1);
        model.setData(model.index(i, 0), 1.0, Qt::UserRole + 2);
        model.setData(model.index(i, 0), cases[i].color, Qt::UserRole + 3);
        QImage image(60, 40, QImage::Format_RGB32);
        // Black is none of the expected fills, so a pixel the delegate did not paint can't pass
        // for a painted one.
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(5, 5, 50, 30);
        // The cell is painted as selected, yet the expected fill is the layer's own colour, with
        // no highlight over it.
        option.state |= QStyle::State_Selected;
        delegate.paint(&painter, option, model.index(i, 0));
        painter.end();
        // The cell covers 5 to 54 across and 5 to 34 down, so (30, 7) lies inside near its top
        // edge and (2, 2) outside.
        EXPECT_EQ(image.pixel(30, 7), cases[i].fill) << i;
        EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0)) << i;  // outside the cell
        EXPECT_EQ(delegate.sizeHint(option, model.index(i, 0)), QSize(50, 20));
    }
    clearHatchPatterns();
}

// With no EGE to take as default the layer is still added, with id 0, scale 1 and white. The save
// then refuses it with the same message as a stored NULL.
TEST_F(LayerEditor, EmptyCatalogueGivesALayerTheSaveRefuses)
{
    auto d = open(m_well);
    d->onAddLayer();
    ASSERT_EQ(d->layers().size(), 1);
    const GeologyLayer& l = d->layers()[0];
    EXPECT_EQ(l.ege_id, 0);
    EXPECT_TRUE(l.ege_code.isEmpty() && l.hatch_pattern_name.isEmpty());
    EXPECT_DOUBLE_EQ(l.hatch_scale, 1.0);
    EXPECT_EQ(l.color_hex, "#FFFFFF");
    EXPECT_EQ(model(*d)->item(0, 4)->text(), QString());
    QStringList seen;
    answerBox(&seen, "Ok");
    d->saveLayers();
    EXPECT_EQ(seen, QStringList(QStringLiteral("Ошибка: Ошибка: слой имеет невалидный ИГЭ (ege_id = 0)")));
    EXPECT_EQ(stored(m_well), QString());
}
