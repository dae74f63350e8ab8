/*
 * Builds an edit form from the commented columns of geology_ege_catalog, fills it from a stored
 * row or with defaults, and writes it back. m_fields maps each column name to its widget, and
 * loading, validation and saving all reach the widgets through fieldValue and setFieldValue; the
 * colour alone lives in m_color. After construction, prepareNewEntry or loadEntry sets m_entryId,
 * and that id decides between INSERT and UPDATE. Number fields show a shortened text while
 * m_storedNumbers keeps the server's own, so that an untouched field is not a change. Saving runs
 * validateFields, then saveEntry, and closes the dialog only when both succeed.
 */
#include "kinds/geology/EGEEditDialog.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlGrowingTable.h"
#include "kinds/geology/BaseLayerEditorDialog.h"
#include "kinds/geology/EGEColor.h"
#include "kinds/geology/FormatSignificant.h"
#include "kinds/geology/HatchPreview.h"
#include "measures/FieldNumber.h"
#include "core/MeasureNumber.h"
#include "nrxhostgate/colordialogs.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Rewrites a finished number field with at most six significant digits
// where that text is the same number ("2.50" → "2.5", "1,95" → "1.95"); a
// number that has more digits stays as typed, never rounded.
void normaliseNumber(QLineEdit* edit)
{
    const measurenumber::Cell typed = measurenumber::readCell(edit->text());
    // Text that gives no number stays in the field; if it is not empty, numberText judges it at
    // save.
    if (!typed.isNumber())
        return;
    const QString shortText = formatSignificant(typed.value);
    const measurenumber::Cell back = measurenumber::readCell(shortText);
    // Reading the short text back is the test for lost digits: 1234567.5 shortens to 1234570,
    // which is another number, so the field keeps 1234567.5.
    if (back.isNumber() && back.value == typed.value)
        edit->setText(shortText);
}

// A decimal comma and an exponent may be typed, as in a file.
const QRegularExpression& numberFieldPattern()
{
    // Every part is optional, so an empty field, "-" and "1e" match too. The validator only
    // filters what can be typed; whether the text is a number is decided when it is read at save.
    static const QRegularExpression pattern(QStringLiteral("[+\\-]?\\d*([.,]\\d*)?([eE][+\\-]?\\d*)?"));
    return pattern;
}

// Gives the form stored in color_hex, without alpha. Each channel is padded to two digits, so
// (255, 10, 0) becomes "#FF0A00".
QString hexColor(const QColor& c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

EGEEditDialog::EGEEditDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Редактирование ИГЭ"));
    resize(800, 600);
    // The columns must be loaded before buildForm, which makes one field for each. Without a
    // connection the list is empty and the dialog has no tabs.
    m_columns = loadEgeFormColumns(projectContext().connection());
    buildForm();
}

EGEEditDialog::~EGEEditDialog()
{
    // The validators have no parent, and a line edit does not own the validator it is given, so
    // the dialog has to delete them itself.
    qDeleteAll(m_validators);
}

QString EGEEditDialog::tabTitle(const QString& group)
{
    // Drops the first word of the group, which can then serve just for sorting: "1 Strength" is
    // shown as "Strength". Without a space, or with one at the very start, the whole text is the
    // title.
    const int space = group.indexOf(QLatin1Char(' '));
    return space > 0 ? group.mid(space + 1) : group;
}

QValidator* EGEEditDialog::numberValidator()
{
    // Each number field gets a validator of its own, recorded in m_validators for the destructor.
    auto* validator = new QRegularExpressionValidator(numberFieldPattern(), nullptr);
    m_validators.append(validator);
    return validator;
}

void EGEEditDialog::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // Every group's tab in sight with its whole name: the dialog is as wide as its tabs.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    layout->addWidget(m_tabs);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    connect(m_saveButton, &QPushButton::clicked, this, &EGEEditDialog::onSaveClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    QMap<QString, QList<EGEColumnInfo>> groups;  // ordered by group text
    // Within a group the columns keep the order of m_columns. The map sorts the tabs as text, so a
    // group starting with "10" comes before one starting with "2".
    for (const EGEColumnInfo& c : m_columns)
        groups[c.group].append(c);
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        auto* page = new QWidget(m_tabs);
        auto* pageLayout = new QVBoxLayout(page);
        auto* scroll = new QScrollArea(page);
        // Lets the content follow the width of the scroll area; otherwise the fields would not
        // grow with the dialog.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget(scroll);
        auto* form = new QFormLayout(content);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        for (const EGEColumnInfo& c : it.value()) {
            QWidget* w = makeField(c, content);
            // For color_hex this repeats the entry makeField has already made, with the same
            // pointer.
            m_fields.insert(c.name, w);
            form->addRow(c.required ? QStringLiteral("* ") + c.caption : c.caption, w);
        }
        scroll->setWidget(content);
        pageLayout->addWidget(scroll);
        m_tabs->addTab(page, tabTitle(it.key()));
    }
}

// Chooses the widget by column name first, then by options, then by type. The order matters: a
// colour, pattern or scale column gets its special widget even if its comment also lists options.
// The returned widget is what m_fields holds, so a new kind of widget also needs a branch in
// fieldValue and setFieldValue.
QWidget* EGEEditDialog::makeField(const EGEColumnInfo& column, QWidget* parent)
{
    if (column.name == QLatin1String("color_hex")) {
        auto* button = new QPushButton(parent);
        button->setObjectName(QStringLiteral("color_hex_btn"));
        button->setMinimumHeight(30);
        connect(button, &QPushButton::clicked, this, &EGEEditDialog::pickColor);
        // Registered here, ahead of buildForm, because updateColorButton looks the button up in
        // m_fields. Without this the button would start with no colour and no text.
        m_fields.insert(column.name, button);
        updateColorButton();
        return button;
    }
    if (column.name == QLatin1String("hatch_pattern_name")) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("hatch_pattern_name"));
        combo->setIconSize(QSize(100, 50));
        combo->setSizePolicy(QSizePolicy::Expanding, combo->sizePolicy().verticalPolicy());
        const QString folder = BaseLayerEditorDialog::patternFolder();
        loadHatchPatterns(folder);
        // The pattern's name is the item's data and the description is only shown, so fieldValue
        // returns the bare name for the database.
        for (const HatchPreviewEntry& e : listHatchPatternPreviews(folder))
            combo->addItem(QIcon(e.preview),
                           e.description.isEmpty() ? e.name : e.name + QStringLiteral(" - ") + e.description, e.name);
        // Connected after the items are added: the first item moves the current index from -1 to 0
        // and would otherwise already ask for a preview.
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EGEEditDialog::updateHatchPreview);
        return combo;
    }
    if (column.name == QLatin1String("hatch_scale")) {
        // m_fields holds this box and not the line edit inside it. The box must keep an empty
        // object name, because fieldValue and setFieldValue take that as the sign to search it for
        // the edit.
        auto* box = new QWidget(parent);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("hatch_scale"));
        edit->setValidator(numberValidator());
        m_preview = new QLabel(box);
        m_preview->setFixedSize(100, 100);
        m_preview->setScaledContents(true);
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setFrameShape(QFrame::Box);
        layout->addWidget(edit);
        layout->addWidget(m_preview);
        // textChanged also comes from setText, so loading a value or shortening it redraws the
        // preview as typing does.
        connect(edit, &QLineEdit::textChanged, this, &EGEEditDialog::updateHatchPreview);
        // editingFinished comes on Enter or loss of focus and not from setText, so the rewrite
        // does not trigger itself.
        connect(edit, &QLineEdit::editingFinished, edit, [edit]() { normaliseNumber(edit); });
        return box;
    }
    if (!column.options.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(column.name);
        // The empty item carries no data and is saved as NULL. A required column has no such item
        // and starts on its first option.
        if (!column.required)
            combo->addItem(QString(), QVariant());
        // The items follow the order of their keys, as options is a QMap, and not the order in the
        // column comment.
        for (auto it = column.options.constBegin(); it != column.options.constEnd(); ++it)
            combo->addItem(it.value(), it.key());
        return combo;
    }
    if (column.name == QLatin1String("description") && column.dataType.contains(QLatin1String("text"))) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setObjectName(column.name);
        edit->setMaximumHeight(80);
        return edit;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(column.name);
    // The same rule as in loadEntry and entryValues decides what is a number, so a field that is
    // checked here is also shortened on load and read as a number on save.
    if (isNumberColumnType(column.dataType)) {
        edit->setValidator(numberValidator());
        connect(edit, &QLineEdit::editingFinished, edit, [edit]() { normaliseNumber(edit); });
    }
    return edit;
}

// Returns the raw value of a field, untrimmed. An invalid QVariant means no value: an unknown
// column, or a combo with nothing chosen or on an item without data. entryValues turns it into
// NULL.
QVariant EGEEditDialog::fieldValue(const QString& column) const
{
    QWidget* w = m_fields.value(column);
    if (!w)
        return QVariant();
    // The colour comes from m_color and not from the button's text. It is never empty, so a
    // required colour passes validation even if nobody picked one.
    if (column == QLatin1String("color_hex"))
        return hexColor(m_color);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        return text->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentData();
    // The hatch_scale box: a plain widget without a name, whose line edit holds the value.
    if (w->objectName().isEmpty())
        if (auto* inner = w->findChild<QLineEdit*>())
            return inner->text();
    return QVariant();
}

void EGEEditDialog::setFieldValue(const QString& column, const QVariant& value)
{
    QWidget* w = m_fields.value(column);
    if (!w)
        return;
    const QString text = value.toString();
    if (column == QLatin1String("color_hex")) {
        // m_color is the value and the button only displays it, so both are set together. The
        // hatch preview is not redrawn here; loadEntry and prepareNewEntry do that at their end.
        m_color = egeColor(text);
        updateColorButton();
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i) {
            // Compares the item's data and not its label. An item without data reads as an empty
            // text, so setting an empty value selects it; a value that matches no item leaves the
            // selection as it was.
            if (combo->itemData(i).toString() == text) {
                combo->setCurrentIndex(i);
                break;
            }
        }
    } else if (w->objectName().isEmpty()) {
        if (auto* inner = w->findChild<QLineEdit*>())
            inner->setText(text);
    }
}

void EGEEditDialog::prepareNewEntry()
{
    // An id below 1 makes saveEntry insert a row.
    m_entryId = -1;
    // Numbers kept from an earlier entry must go, or numberText could write that entry's stored
    // text into the new one.
    m_storedNumbers.clear();
    setWindowTitle(QStringLiteral("Создание ИГЭ"));
    for (const EGEColumnInfo& c : m_columns) {
        if (c.name == QLatin1String("hatch_scale")) {
            setFieldValue(c.name, QStringLiteral("1.0"));
        } else if (c.name == QLatin1String("color_hex")) {
            // Sets the member directly, so the new entry starts white whatever colour was shown
            // before.
            m_color = Qt::white;
            updateColorButton();
        } else if (c.name == QLatin1String("d_sal")) {
            setFieldValue(c.name, QStringLiteral("0.0"));
        } else if (c.name == QLatin1String("salinization_type")) {
            setFieldValue(c.name, QStringLiteral("NON_SALINE"));
        } else {
            // An optional option combo shows its empty item; the pattern combo keeps its first pattern.
            setFieldValue(c.name, QString());
        }
    }
    // Needed although a change of pattern or scale redraws by itself: a change of colour alone
    // does not.
    updateHatchPreview();
}

// Fills the fields from one row, then remembers what they give as the baseline for the UPDATE. The
// order inside is fixed: m_storedNumbers must be complete before entryValues reads the number
// fields.
void EGEEditDialog::loadEntry(int egeId)
{
    m_entryId = egeId;
    m_storedNumbers.clear();
    setWindowTitle(QStringLiteral("Редактирование ИГЭ"));
    // With no valid id nothing is read, the fields stay as they are, and a save would insert.
    if (egeId <= 0)
        return;
    PGconn* conn = projectContext().connection();
    // The position in this list is the column number in the result. The two ids come first and a
    // repeated name is skipped, so indexOf finds each column at its place.
    QStringList names = {QStringLiteral("ege_id"), QStringLiteral("project_id")};
    for (const EGEColumnInfo& c : m_columns)
        if (!names.contains(c.name))
            names << c.name;
    QStringList quoted;
    for (const QString& n : names)
        quoted << sql::identifier(conn, n);
    const sql::Result r = sql::execParams(
        conn, QStringLiteral("SELECT %1 FROM geology_ege_catalog WHERE ege_id = $1").arg(quoted.join(QStringLiteral(", "))),
        {egeId});
    if (r.tuplesOk() && r.rows() == 1) {
        for (const EGEColumnInfo& c : m_columns) {
            const int col = names.indexOf(c.name);
            const bool isNull = r.isNull(0, col);
            if (c.name == QLatin1String("hatch_pattern_name")) {
                // A stored pattern this installation does not have stays selectable as it is.
                auto* combo = qobject_cast<QComboBox*>(m_fields.value(c.name));
                const QString stored = isNull ? QString() : r.text(0, col);
                // For NULL the added item has no data and saves as NULL again; for an unknown
                // pattern it carries the stored name. Without it the combo would show its first
                // pattern as if the entry had it.
                if (combo && (stored.isEmpty() || combo->findData(stored) < 0)) {
                    combo->insertItem(0, QIcon(noPatternPixmap(100, 50)), stored,
                                      stored.isEmpty() ? QVariant() : QVariant(stored));
                    combo->setCurrentIndex(0);
                    continue;
                }
            }
            // NULL leaves the field as it stands. A NULL colour therefore shows the current
            // m_color, and that colour becomes the remembered value, so it counts as changed only
            // when another one is picked.
            if (isNull)
                continue;
            const QString value = r.text(0, col);
            bool ok = false;
            const double number = value.toDouble(&ok);  // the server's own text of the stored number
            if (isNumberColumnType(c.dataType) && ok) {
                // Shown short; saved unchanged it writes the stored text itself.
                const QString shown = formatSignificant(number);
                // A stored 1.23456789 is shown as 1.23457. While the field still says so,
                // numberText returns 1.23456789 and no digits are lost.
                m_storedNumbers.insert(c.name, {shown, value, number});
                setFieldValue(c.name, shown);
            } else {
                setFieldValue(c.name, value);
            }
        }
        // Taken after all fields are filled, and from the fields instead of the row, so that the
        // later comparison sets like against like.
        QStringList columns;
        QVector<QVariant> values;
        if (entryValues(&columns, &values))
            m_loaded.remember(this, columns, [this] { return entryLiterals(); });
    }
    updateHatchPreview();
}

void EGEEditDialog::onSaveClicked()
{
    // If either step fails the dialog stays open with everything the user typed.
    if (validateFields() && saveEntry())
        accept();
}

// Stops at the first problem, reports it and returns false. It changes no field, so it can be
// called again after each correction.
bool EGEEditDialog::validateFields()
{
    for (const EGEColumnInfo& c : m_columns) {
        if (c.required && fieldValue(c.name).toString().trimmed().isEmpty()) {
            QMessageBox::warning(this, QStringLiteral("Ошибка валидации"),
                                 QStringLiteral("Поле '%1' обязательно для заполнения").arg(c.caption), QMessageBox::Ok);
            // The tabs keep no column or group, so the right one is found by the title buildForm
            // gave it.
            const QString title = tabTitle(c.group);
            for (int i = 0; i < m_tabs->count(); ++i)
                if (m_tabs->tabText(i) == title) {
                    m_tabs->setCurrentIndex(i);
                    break;
                }
            return false;
        }
        if (c.name == QLatin1String("code")) {
            const QString code = fieldValue(c.name).toString().trimmed();
            // An empty code is not looked up: if the column is required, the check above has
            // already stopped it.
            if (!code.isEmpty() && !isCodeUnique(code)) {
                QMessageBox::warning(
                    this, QStringLiteral("Ошибка валидации"),
                    QStringLiteral("Код '%1' уже существует в текущем проекте. Укажите уникальный код.").arg(code),
                    QMessageBox::Ok);
                m_tabs->setCurrentIndex(0);
                return false;
            }
        }
    }
    return true;
}

// True only when the count was read and is zero. Without a connection or after a failed query the
// answer is false, so the save is held back.
bool EGEEditDialog::isCodeUnique(const QString& code) const
{
    PGconn* conn = projectContext().connection();
    if (!conn)
        return false;
    // The entry itself is left out of the count, so entry 7 may keep its own code. A new entry
    // passes 0 in place of its -1.
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT COUNT(*) FROM geology_ege_catalog WHERE project_id = $1 AND code = $2 AND ege_id != $3"),
        {projectContext().ProjectID, code, m_entryId < 1 ? 0 : m_entryId});
    return r.tuplesOk() && r.rows() >= 1 && r.text(0, 0) == QLatin1String("0");
}

// Names and values are appended in pairs, and saveEntry relies on equal positions in both lists.
// After a false return the lists are incomplete and must not be used.
bool EGEEditDialog::entryValues(QStringList* names, QVector<QVariant>* values)
{
    PGconn* conn = projectContext().connection();
    for (const EGEColumnInfo& c : m_columns) {
        // The ids are not edited: saveEntry adds project_id for a new row, and the INSERT gets
        // ege_id back from the server.
        if (c.name == QLatin1String("project_id") || c.name == QLatin1String("ege_id"))
            continue;
        const QVariant v = fieldValue(c.name);
        // Values are trimmed, so a field with only spaces is written as NULL.
        const QString text = v.toString().trimmed();
        if (v.isValid() && !text.isEmpty() && isNumberColumnType(c.dataType)) {
            QString number;
            if (!numberText(c.name, text, &number))
                return false;
            *values << number;
        } else {
            *values << (!v.isValid() || text.isEmpty() ? QVariant() : QVariant(text));
        }
        *names << sql::identifier(conn, c.name);
    }
    return true;
}

// The order is that of entryValues, the same as the names given to m_loaded. saveEntry calls this
// only after entryValues has accepted the same fields.
QStringList EGEEditDialog::entryLiterals()
{
    QStringList names, literals;
    QVector<QVariant> values;
    entryValues(&names, &values);
    for (const QVariant& v : values)
        literals << (v.isNull() ? QStringLiteral("NULL") : sql::literal(projectContext().connection(), v.toString()));
    return literals;
}

bool EGEEditDialog::saveEntry()
{
    PGconn* conn = projectContext().connection();
    if (!conn)
        return false;
    QStringList names;
    QVector<QVariant> values;
    if (!entryValues(&names, &values))
        return false;
    if (m_entryId < 1) {
        // Added before the placeholders are counted: two fields and project_id give $1, $2, $3.
        names << QStringLiteral("project_id");
        values << projectContext().ProjectID;
        QStringList placeholders;
        for (int i = 0; i < values.size(); ++i)
            placeholders << QStringLiteral("$%1").arg(i + 1);
        const QString statement =
            QStringLiteral("INSERT INTO geology_ege_catalog (%1) VALUES (%2) RETURNING ege_id")
                .arg(names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
        const sql::Result r = sql::execParams(conn, statement, values);
        if (r.tuplesOk()) {
            if (r.rows() < 1)
                return false;
            // Keeping the new id lets entryId report it, and a later save would update this row.
            m_entryId = r.toInt(0, 0);
            sql::rowsAddedTo(conn, QStringLiteral("geology_ege_catalog"), 1);
            return true;
        }
        qDebug().noquote() << "INSERT error status:" << PQresStatus(r.status());
        qDebug().noquote() << "INSERT error:" << r.error();
        qDebug().noquote() << "Query:" << statement;
        QMessageBox::critical(this, QStringLiteral("Ошибка базы данных"),
                              QStringLiteral("Не удалось сохранить ИГЭ:\n\n%1").arg(r.error()));
        return false;
    }
    // Only the fields whose literals differ from the remembered ones go into the statement.
    const QString statement = LoadedRow::updateSql(QStringLiteral("geology_ege_catalog"), m_loaded.changes(entryLiterals()),
                                                   QStringLiteral("ege_id = ") + QString::number(m_entryId));
    // An empty statement means nothing was changed; that counts as saved, without a command to the
    // server.
    if (statement.isEmpty())
        return true;
    const sql::Result r = sql::exec(conn, statement);
    if (r.commandOk())
        return true;
    qDebug().noquote() << "UPDATE error:" << r.error();
    qDebug().noquote() << "Query:" << statement;
    QMessageBox::critical(this, QStringLiteral("Ошибка базы данных"),
                          QStringLiteral("Не удалось обновить ИГЭ:\n\n%1").arg(r.error()));
    return false;
}

bool EGEEditDialog::numberText(const QString& column, const QString& text, QString* out)
{
    // A column without a stored number (a new entry, or NULL when loaded) gives a default
    // StoredNumber whose empty shown text marks that case. The typed number is then written with
    // the fewest digits that give the same double: "1.0" becomes "1".
    const StoredNumber stored = m_storedNumbers.value(column);
    FieldNumber number;
    if (!readFieldNumber(text, stored.shown.isEmpty() ? QString() : stored.shown, stored.value, &number)) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Неверное числовое значение: %1").arg(text));
        return false;
    }
    // Left as shown: the stored text itself, so the row stays as it was.
    *out = number.typed || stored.shown.isEmpty() ? QString::number(number.value, 'g', QLocale::FloatingPointShortest)
                                                  : stored.text;
    return true;
}

void EGEEditDialog::updateHatchPreview()
{
    // The label exists only once the hatch_scale field is built, and the pattern combo may call
    // this before that or without such a column.
    if (!m_preview)
        return;
    QString pattern;
    if (auto* combo = qobject_cast<QComboBox*>(m_fields.value(QStringLiteral("hatch_pattern_name"))))
        if (combo->currentIndex() >= 0)
            pattern = combo->currentData().toString();
    // Stays 1.0 while the field is empty, half typed, zero or negative, so the preview is always
    // drawn with a positive scale.
    double scale = 1.0;
    if (QWidget* box = m_fields.value(QStringLiteral("hatch_scale")))
        if (auto* edit = box->findChild<QLineEdit*>()) {
            const measurenumber::Cell typed = measurenumber::readCell(edit->text());
            if (typed.isNumber() && typed.value > 0)
                scale = typed.value;
        }
    m_preview->setPixmap(renderHatchPreview(pattern, BaseLayerEditorDialog::patternFolder(), 100, 100, scale, m_color,
                                            Qt::black));
}

void EGEEditDialog::updateColorButton()
{
    auto* button = qobject_cast<QPushButton*>(m_fields.value(QStringLiteral("color_hex")));
    // Without a color_hex column there is no button, while m_color still serves the preview.
    if (!button)
        return;
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #888; }").arg(m_color.name()));
    button->setText(m_color.name().toUpper());
}

void EGEEditDialog::pickColor()
{
    // The dialog works on a copy, so cancelling leaves m_color as it was.
    QColor chosen = m_color;
    if (!hostGetRgbColor(chosen, this))
        return;
    m_color = chosen;
    updateColorButton();
    updateHatchPreview();
}
