/*
 * Keeps a set of palettes, a combo box and a level table in step while the user picks, edits,
 * stores, loads and deletes palettes. A choice goes through selectLevelMap, which copies the
 * palette's range and level count into the widget's fields, refills the table and announces the
 * id. Table edits go straight into the current palette in memory; the database and files are
 * touched by the buttons' handlers. reloadLevelMaps destroys the palette objects, so no pointer to
 * one may be kept across it, and the handlers that call it select a palette again afterwards.
 */
#include "contours/ColorMapWidget.h"

#include "core/FormReadRefusal.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/MeasureNumber.h"
#include "ui_ColorMapWidget.h"

#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "colordialogs.h"
#include "hostfiledialogs.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>

namespace {

const QString kWarning = QStringLiteral("Внимание");

QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

// The colour handed to the colour dialog as that of the drawing's current layer. With no working
// database, or a layer record that does not open, the default-constructed colour is returned.
NcCmColor currentLayerColor()
{
    NcCmColor color;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db)
        return color;
    NcDbLayerTableRecord* layer = nullptr;
    if (ncdbOpenNcDbObject(layer, db->clayer(), NcDb::kForRead) == Nc::eOk) {
        color = layer->color();
        // A record opened for reading stays open until it is closed, which would hinder a later
        // opening for writing.
        layer->close();
    }
    return color;
}

} // namespace

ColorMapWidget::ColorMapWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::ColorMapWidgetClass)
{
    ui->setupUi(this);
    m_model = new QStandardItemModel(ui->ColorTable);
    ui->ColorTable->setModel(m_model);
    ui->ColorTable->horizontalHeader()->hide();
    ui->ColorTable->verticalHeader()->hide();
    ui->ColorTable->verticalHeader()->setDefaultSectionSize(16);
    ui->ColorTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->LevelMin->setText(twoDecimals(minValue));
    ui->LevelMax->setText(twoDecimals(maxValue));
    ui->LevelCountSpin->setValue(levelCount);
    // The first load and selection run before the connections below, so no handler of this widget
    // reacts to them. The table is filled by the direct call alone.
    reloadLevelMaps();
    selectLevelMap(LevelMap::Deformation);
    connect(ui->LevelMapType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { onLevelMapTypeChanged(i); });
    connect(ui->ColorTable, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { onColorTableDoubleClicked(i); });
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) { onColorItemChanged(item); });
    connect(ui->LevelMin, &QLineEdit::editingFinished, this, [this] { onLevelMinEdited(); });
    connect(ui->LevelMax, &QLineEdit::editingFinished, this, [this] { onLevelMaxEdited(); });
    connect(ui->LevelCountSpin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { onLevelCountChanged(v); });
    connect(ui->WriteDB_btn, &QPushButton::clicked, this, [this] { onWriteDbClicked(); });
    connect(ui->SaveColorMapBtn, &QPushButton::clicked, this, [this] { onSaveClicked(); });
    connect(ui->LoadColorMapBtn, &QPushButton::clicked, this, [this] { onLoadClicked(); });
    connect(ui->DeleteDb_btn, &QPushButton::clicked, this, [this] { onDeleteClicked(); });
}

ColorMapWidget::~ColorMapWidget() { clearLevelMaps(); }

// The map owns its palettes, so they are deleted here and currentMap, which points at one of them,
// is reset with them. currentId is kept: reloadLevelMaps uses it to find the same palette among
// the new objects.
void ColorMapWidget::clearLevelMaps()
{
    qDeleteAll(levelMaps);
    levelMaps.clear();
    currentMap = nullptr;
}

void ColorMapWidget::reloadLevelMaps()
{
    clearLevelMaps();
    QComboBox* combo = ui->LevelMapType;
    {
        // Clearing and filling the combo box moves its current index; unblocked, each move would
        // run selectLevelMap on a half-built list.
        const QSignalBlocker block(combo);
        combo->clear();
        auto add = [&](LevelMap* map) {
            levelMaps.insert(map->id(), map);
            combo->addItem(map->name(), map->id());
        };
        add(new LevelMap(LevelMap::Deformation));
        add(new LevelMap(LevelMap::Temperature));
        auto* custom = new LevelMap(LevelMap::User);
        // The custom palette is made anew from the widget's fields, which hold the range and count
        // of the palette last selected. After a stored palette of 5 levels from 0 to 50, it gets 5
        // even levels from 0 to 50; levels set by hand in the former custom palette are not
        // carried over.
        custom->makeEvenLevels(minValue, maxValue, levelCount);
        add(custom);
        ProjectContext& ctx = projectContext();
        if (ctx.checkConnection()) {
            combo->insertSeparator(combo->count());
            const sql::Result r = sql::exec(ctx.connection(), QStringLiteral("Select levelmap_id from levelmaps"));
            // Refused, the scales of the project are not listed, and the form says why: the list
            // offers the built-in ones only, not as if the project had none of its own.
            if (const RowsRead<ReadDone> read = rowsReadOf(ctx.connection(), r); !read)
                sayFormReadRefused(this, QStringLiteral("Шкалы цветов проекта"), read.why());
            for (int i = 0; r.tuplesOk() && i < r.rows(); ++i) {
                bool ok = false;
                const int id = r.text(i, 0).toInt(&ok, 10);
                // An id already present keeps its first palette: inserting a second under the same
                // key would drop the pointer to the first without deleting it.
                if (!ok || levelMaps.contains(id))
                    continue;
                RowsRead<std::optional<LevelMap>> stored = LevelMap::read(ctx.connection(), id);
                // A palette refused is not listed as one without levels (a map would be drawn
                // with it): said once, the palettes read before stay listed.
                if (!stored) {
                    sayFormReadRefused(this, QStringLiteral("Шкалы цветов проекта"), stored.why());
                    break;
                }
                // A read that succeeds may still hold no palette; such an id is passed over
                // without a message.
                if (*stored)
                    add(new LevelMap(std::move(**stored)));
            }
        }
    }
    // The former choice is restored by id. If that id is gone, as after a deletion, currentMap is
    // null and the index -1, which onLevelMapTypeChanged ignores, until the caller selects another
    // palette. The table is not refilled here.
    currentMap = levelMaps.value(currentId, nullptr);
    combo->setCurrentIndex(combo->findData(currentId));
}

// An unknown id changes nothing and sends no signal. The fields are set before the combo box and
// the table because both steps below rely on the new current palette.
void ColorMapWidget::selectLevelMap(int id)
{
    LevelMap* map = levelMaps.value(id, nullptr);
    if (!map)
        return;
    currentMap = map;
    currentId = id;
    minValue = map->min;
    maxValue = map->max;
    levelCount = map->entries.size();
    // When this moves the index, the combo box calls onLevelMapTypeChanged, which enters this
    // method again with the same id. The inner call finds the index already in place, so the
    // nesting ends there.
    ui->LevelMapType->setCurrentIndex(ui->LevelMapType->findData(id));
    updateTable();
    emit levelMapChanged(id);
}

// Rebuilds the table from the current palette, one column for each level, then brings the fields
// and buttons in line with it. Item pointers taken before the call are invalid after it, since the
// model is cleared.
void ColorMapWidget::updateTable()
{
    if (!currentMap)
        return;
    {
        // The view must hear of the new rows (a blocked model leaves it showing none);
        // only the edit handler is kept out while the table is filled.
        m_filling = true;
        m_model->clear();
        m_model->setRowCount(3);
        m_model->setColumnCount(currentMap->entries.size());
        for (int c = 0; c < currentMap->entries.size(); ++c) {
            const LevelEntry& e = currentMap->entries[c];
            for (int row = 0; row < 2; ++row) {
                auto* item = new QStandardItem(twoDecimals(row == 0 ? e.min : e.max));
                item->setTextAlignment(Qt::AlignCenter);
                item->setEditable(true);
                m_model->setItem(row, c, item);
            }
            auto* swatch = new QStandardItem;
            swatch->setBackground(QBrush(QColor(e.color.red(), e.color.green(), e.color.blue()), Qt::SolidPattern));
            // Enabled but not editable: a double click on a colour opens no text editor and is
            // left to onColorTableDoubleClicked.
            swatch->setFlags(Qt::ItemIsEnabled);
            m_model->setItem(2, c, swatch);
        }
        m_filling = false;
    }
    // The levels share the width, none narrower than its whole bound: many
    // levels in a narrow table scroll rather than show "-1…".
    int widest = 0;
    for (int c = 0; c < m_model->columnCount(); ++c)
        for (int row = 0; row < 2; ++row)
            widest = std::max(widest, ui->ColorTable->fontMetrics().horizontalAdvance(m_model->item(row, c)->text()));
    const int margin = ui->ColorTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ui->ColorTable);
    // The style's margin counts on both sides: text 40 pixels wide with a margin of 3 gives a
    // least width of 40 + 2 * 3 + 6 = 52. A palette without levels leaves widest at 0.
    ui->ColorTable->horizontalHeader()->setMinimumSectionSize(widest + 2 * margin + 6);
    {
        // Setting the spin box would otherwise send valueChanged and run onLevelCountChanged, as
        // if the user had asked for new even levels.
        const QSignalBlocker a(ui->LevelMin), b(ui->LevelMax), c(ui->LevelCountSpin);
        ui->LevelMin->setText(twoDecimals(currentMap->min));
        ui->LevelMax->setText(twoDecimals(currentMap->max));
        ui->LevelCountSpin->setValue(currentMap->entries.size());
    }
    // The range and the level count can be changed for the custom palette alone, because doing so
    // replaces its levels. Single bounds and colours in the table stay editable for the other
    // palettes too.
    const bool custom = currentId == LevelMap::User;
    ui->LevelMin->setEnabled(custom);
    ui->LevelMax->setEnabled(custom);
    ui->LevelCountSpin->setEnabled(custom);
    ui->DeleteDb_btn->setEnabled(!LevelMap::isBuiltIn(currentId));
    ui->WriteDB_btn->setEnabled(projectContext().checkConnection());
}

// The callers go on only after a Yes, so closing the question by other means counts as a refusal.
QMessageBox::StandardButton ColorMapWidget::confirmDiscardChanges()
{
    return QMessageBox::question(this, kWarning, QStringLiteral("Будут потеряны именения в настройке палитры.\n Продолжить?"),
                                 QMessageBox::Yes | QMessageBox::No);
}

void ColorMapWidget::onLevelMapTypeChanged(int index)
{
    if (index < 0)
        return;
    selectLevelMap(ui->LevelMapType->itemData(index).toInt());
}

// Takes a typed bound into the level of that column. Only that one bound is written: the
// neighbouring level's bound is not moved along with it.
void ColorMapWidget::onColorItemChanged(QStandardItem* item)
{
    if (m_filling || !currentMap || !item)
        return;
    const int column = item->column();
    if (column < 0 || column >= currentMap->entries.size())
        return;
    LevelEntry& e = currentMap->entries[column];
    // A change in row 2 comes from a repainted colour and carries no number to read.
    if (item->row() == 0 || item->row() == 1) {
        double& bound = item->row() == 0 ? e.min : e.max;
        // A text that is no number keeps the bound, and says so.
        const measurenumber::Cell typed = measurenumber::readCell(item->text());
        if (typed.isNumber())
            bound = typed.value;
        else
            QMessageBox::warning(this, kWarning, QStringLiteral("Неверное числовое значение: %1").arg(item->text()));
        // The palette's range follows its levels: a map hatches only values
        // inside it, so a level widened here would otherwise stay white.
        currentMap->updateRange();
        // Writing the text back sends itemChanged again. Without the flag, a typed 1.2345, shown
        // as 1.23, would be read a second time and stored as 1.23.
        m_filling = true;
        item->setText(twoDecimals(bound));
        m_filling = false;
    }
    if (currentId == LevelMap::User)
        modified = true;
}

void ColorMapWidget::onColorTableDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.row() != 2 || !currentMap || index.column() >= currentMap->entries.size())
        return;
    LevelEntry& e = currentMap->entries[index.column()];
    // The dialog works on a copy, so a cancelled choice leaves the level's colour as it was.
    NcCmColor chosen = e.color;
    if (ncedSetColorDialogTrueColor(chosen, false, currentLayerColor(), 7)) {
        // The choice is reduced to its red, green and blue parts, the same parts the table cell is
        // painted from.
        e.color = LevelMap::rgb(chosen.red(), chosen.green(), chosen.blue());
        if (QStandardItem* swatch = m_model->item(2, index.column()))
            swatch->setBackground(QBrush(QColor(e.color.red(), e.color.green(), e.color.blue()), Qt::SolidPattern));
    }
    if (currentId == LevelMap::User)
        modified = true;
}

// The common path of both range fields: the new bound replaces the custom palette's levels with
// even ones. For the other palettes it ends after dropping the focus.
void ColorMapWidget::boundEdited(bool lower)
{
    QLineEdit* field = lower ? ui->LevelMin : ui->LevelMax;
    double& stored = lower ? minValue : maxValue;
    // Dropping the focus makes the field send editingFinished once more; blocked, that does not
    // bring the control back here.
    const QSignalBlocker block(field);
    field->clearFocus();
    if (currentId != LevelMap::User || !currentMap)
        return;
    const measurenumber::Cell typed = measurenumber::readCell(field->text());
    const bool reads = typed.isNumber();
    const double value = typed.value;
    if (reads && value == stored)
        return;
    if (!reads) {
        QMessageBox::warning(this, kWarning, QStringLiteral("Неверное числовое значение: %1").arg(field->text()));
        field->setText(twoDecimals(stored));
        return;
    }
    // Even levels overwrite bounds and colours set by hand, so they are replaced only after a Yes;
    // otherwise the field goes back to the stored bound.
    if (modified) {
        if (confirmDiscardChanges() != QMessageBox::Yes || !reads) {
            field->setText(twoDecimals(stored));
            return;
        }
    } else if (!reads) {
        field->setText(twoDecimals(stored));
        return;
    }
    modified = false;
    // stored refers to minValue or maxValue, so the assignment must come before the levels are
    // made. With 10 levels from -100 to 100, raising the upper bound to 200 gives levels 30 wide
    // instead of 20.
    stored = value;
    currentMap->makeEvenLevels(minValue, maxValue, levelCount);
    updateTable();
}

void ColorMapWidget::onLevelMinEdited() { boundEdited(true); }
void ColorMapWidget::onLevelMaxEdited() { boundEdited(false); }

void ColorMapWidget::onLevelCountChanged(int value)
{
    // Keeps the restored value below from coming back as a new edit. The blocker inside
    // updateTable puts back the blocked state it found, so the two nest.
    const QSignalBlocker block(ui->LevelCountSpin);
    if (currentId != LevelMap::User || !currentMap || value == levelCount)
        return;
    if (modified && confirmDiscardChanges() != QMessageBox::Yes) {
        ui->LevelCountSpin->setValue(levelCount);
        return;
    }
    levelCount = value;
    modified = false;
    currentMap->makeEvenLevels(minValue, maxValue, levelCount);
    updateTable();
}

// Stores the current palette under a name the user confirms. An empty name or a cancelled dialog
// ends it before the palette or the database is touched.
void ColorMapWidget::onWriteDbClicked()
{
    ProjectContext& ctx = projectContext();
    if (!currentMap || !ctx.checkConnection())
        return;
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Сохранить палитру"));
    dialog.setLabelText(QStringLiteral("Имя"));
    dialog.setTextValue(currentMap->name());
    dialog.setFixedSize(400, 80);
    if (dialog.exec() != QDialog::Accepted || dialog.textValue().isEmpty())
        return;
    // Whether the palette is stored decides between an update and a new row:
    // refused, neither is written (a second copy would be stored).
    const RowsRead<bool> stored = currentMap->existsInDb();
    if (!stored) {
        QMessageBox::warning(this, kWarning,
                             QStringLiteral("Палитра не сохранена: шкалы цветов проекта не прочитаны из базы данных: %1.")
                                 .arg(stored.why()));
        return;
    }
    currentMap->setName(dialog.textValue());
    const bool written = *stored ? currentMap->update() : currentMap->insert();
    if (!written) {
        QMessageBox::warning(this, kWarning, QStringLiteral("Ошибка записи в базу данных:\n%1").arg(currentMap->lastError()));
        return;
    }
    // The id is read after the write and before the reload, which deletes the object currentMap
    // points at. The reload still looks for the old currentId; the selection after it moves to
    // this id.
    const int id = currentMap->id();
    reloadLevelMaps();
    selectLevelMap(id);
    ctx.loadLevelMaps();
}

void ColorMapWidget::onSaveClicked()
{
    QString filter = QStringLiteral("cmp (*.cmp)");
    const QString path = hostGetSaveFileName(this, QStringLiteral("Сохранить цветовую палитру уровней"), QString(), filter, &filter);
    if (path.isEmpty() || !currentMap)
        return;
    QString reason;
    if (!currentMap->saveCmp(path, 10, &reason))
        QMessageBox::warning(this, kWarning, QStringLiteral("Не удалось записать файл:\n%1\n%2").arg(path, reason));
}

void ColorMapWidget::onLoadClicked()
{
    const QString path = hostGetOpenFileName(this, QStringLiteral("Загрузить цветовую палитру уровней"), QString(),
                                             QStringLiteral("cmp (*.cmp)"));
    if (path.isEmpty())
        return;
    // The file is read into a separate object, so one that cannot be loaded leaves the present
    // custom palette in place.
    auto* loaded = new LevelMap(LevelMap::User);
    // The first try uses 10, the value onSaveClicked writes with; 16 is tried only when that
    // fails.
    if (!loaded->loadCmp(path, 10) && !loaded->loadCmp(path, 16)) {
        delete loaded;
        QMessageBox::warning(this, kWarning, QStringLiteral("Ошибка загрузки палитры %1").arg(path), QMessageBox::Ok);
        return;
    }
    // The pointer is dropped before its palette is deleted; selectLevelMap then sets it to the
    // loaded one.
    if (currentMap == levelMaps.value(LevelMap::User, nullptr))
        currentMap = nullptr;
    delete levelMaps.value(LevelMap::User, nullptr);
    levelMaps.insert(LevelMap::User, loaded);
    selectLevelMap(LevelMap::User);
    // Set after the selection, which leaves the flag alone. The loaded levels need not be even, so
    // a later change of range or count has to ask before replacing them.
    modified = true;
}

void ColorMapWidget::onDeleteClicked()
{
    if (!currentMap || LevelMap::isBuiltIn(currentId))
        return;
    const QString name = currentMap->name();
    if (QMessageBox::question(this, kWarning, QStringLiteral("Удалить палитру '%1' ?").arg(name), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    ProjectContext& ctx = projectContext();
    // One project setting that may name the palette: where its id is kept, the question to ask,
    // and the built-in palette it falls back to.
    struct Use {
        int* id;
        const char* text;
        int preset;
    };
    const Use uses[] = {
        {&ctx.DeformationColormapID, "Палитра '%1' установлена для карт деформаций. \n Удалить в любом случае?", LevelMap::Deformation},
        {&ctx.TemperatureColormapID, "Палитра '%1' установлена для карт температур. \n Удалить в любом случае?", LevelMap::Temperature},
        {&ctx.DynamicTemperatureColormapID, "Палитра '%1' установлена для карт динамики температур. \n Удалить в любом случае?",
         LevelMap::Temperature},
    };
    // Every project palette that names this one is asked about; a No to any keeps it.
    std::vector<const Use*> matches;
    // The questions come before any change: the ids are only gathered here and are rewritten once
    // the removal has succeeded. A No to the second question therefore leaves the first setting as
    // it was too.
    for (const Use& use : uses)
        if (*use.id == currentId) {
            if (QMessageBox::question(this, kWarning, QString::fromUtf8(use.text).arg(name), QMessageBox::Yes | QMessageBox::No)
                != QMessageBox::Yes)
                return;
            matches.push_back(&use);
        }
    if (!currentMap->remove()) {
        QMessageBox::warning(this, kWarning, QStringLiteral("Не удалось удалить палитру '%1':\n%2").arg(name, currentMap->lastError()));
        return;
    }
    for (const Use* use : matches)
        *use->id = use->preset;
    // The editor moves to the fallback of the first match in the order of the table above, or to
    // the custom palette without a match. If palette 12 serves both temperature settings, both are
    // set to the built-in temperature palette and that one is shown.
    const int select = matches.empty() ? int(LevelMap::User) : matches.front()->preset;
    // The deleted id is still in currentId during the reload, so nothing is current until the
    // selection that follows.
    reloadLevelMaps();
    selectLevelMap(select);
    ctx.loadLevelMaps();
}
