/*
 * Runs the dialog that binds the tags of a .docx template to variables or fixed texts. A template
 * object is handed in first; its rows then come either from the stored bindings or from a freshly
 * chosen .docx, and both routes fill the same three-column model. Nothing reaches the template
 * object until Apply, which settles the file questions, takes a snapshot, moves the rows into the
 * object and saves the description. A failed save puts the object back and leaves the dialog open.
 */
#include "docx/TemplateEditorDialog.h"

#include "core/WholeFile.h"
#include "docx/DocxTemplate.h"
#include "docx/ReportEnvironment.h"
#include "docx/VariableListItemDelegate.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "ui_TemplateEditorDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

const QString Attention = QStringLiteral("Внимание");
const QString NotChosen = QStringLiteral("Не выбрано");

// What Apply changes in the template object, kept to undo a failed save.
struct TemplateSnapshot
{
    // Copies the fields by value, so it must be built before the first change Apply makes. A field
    // that Apply starts to change has to be added here and in restore() as well, or a failed save
    // would leave it altered.
    explicit TemplateSnapshot(const ExportTemplateClass& t)
        : currentIndex(t.m_current_index), descriptionPath(t.m_description_path), templateName(t.m_template_name),
          docxPath(t.m_docx_path), tagVariables(t.m_tag_variables), tagTexts(t.m_tag_texts),
          substitutedTags(t.m_substituted_tags), descriptions(t.m_descriptions)
    {
    }
    void restore(ExportTemplateClass& t) const
    {
        t.m_current_index = currentIndex;
        t.m_description_path = descriptionPath;
        t.m_template_name = templateName;
        t.m_docx_path = docxPath;
        t.m_tag_variables = tagVariables;
        t.m_tag_texts = tagTexts;
        t.m_substituted_tags = substitutedTags;
        t.m_descriptions = descriptions;
    }
    int currentIndex;
    QString descriptionPath, templateName, docxPath;
    StringMap tagVariables, tagTexts;
    QSet<QString> substitutedTags;
    QMap<int, QString> descriptions;
};

// Canonical paths see through links and "..", but Qt gives an empty one for a file that does not
// exist. With either file missing, the absolute paths are compared instead, so two missing files
// are not taken for the same one.
bool samePath(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace

TemplateEditorDialog::TemplateEditorDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TemplateEditorDialogClass>())
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Редактор сопоставления переменных"));
    m_docx_filters << QStringLiteral("Документ Word (*.docx)");

    // The column order is relied on elsewhere: 0 is the tag, 1 the variable cell with its key in
    // KeyRole, 2 the text. The delegate below is set for column 1, and storeSubstitutions() reads
    // the cells by these numbers.
    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Тэг"), QStringLiteral("Значение"), QStringLiteral("Текст подстановки")});
    m_model->setSortRole(Qt::DisplayRole);
    ui->SubstsView->setModel(m_model);
    ui->SubstsView->setSortingEnabled(true);
    ui->SubstsView->setItemDelegateForColumn(1, new VariableListItemDelegate(this));
    ui->SubstsView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->SubstsView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->SubstsView->verticalHeader()->setDefaultSectionSize(20);
    ui->CopyFile->setChecked(false);

    connect(ui->SelectDocxBTN, &QPushButton::clicked, this, [this] { chooseDocx(); });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyBtn, &QPushButton::clicked, this, [this] { applyTemplate(); });
}

TemplateEditorDialog::~TemplateEditorDialog() = default;

// Only the type label changes here; the rows and the new-template flag stay as they are. The rows
// appear once loadDocx() has read a .docx.
void TemplateEditorDialog::setNewTemplate(ExportTemplateClass* templ)
{
    m_template = templ;
    if (templ)
        ui->TemplateType->setText(templ->m_title);
}

// Needs m_template set, since the captions come from it; both callers return early without one.
// The tag cell is read-only because its text is what storeSubstitutions() uses as the map key.
void TemplateEditorDialog::appendRow(const QString& tag, const QString& key, const QString& text)
{
    auto* tagItem = new QStandardItem(tag);
    tagItem->setEditable(false);
    auto* variableItem = new QStandardItem();
    // Every variable cell carries the whole caption map, so the delegate can build its list from
    // the model index alone, without knowing the template.
    variableItem->setData(QVariant::fromValue(m_template->m_captions), VariableListItemDelegate::CaptionsRole);
    // The cell holds two things: the key that gets saved and the caption the user sees. An unbound
    // tag gets the NoVariable key rather than an empty one, which is the value
    // storeSubstitutions() tests for.
    if (key.isEmpty()) {
        variableItem->setData(QString::fromLatin1(VariableListItemDelegate::NoVariable), VariableListItemDelegate::KeyRole);
        variableItem->setData(NotChosen, Qt::DisplayRole);
    } else {
        variableItem->setData(key, VariableListItemDelegate::KeyRole);
        // A key missing from the captions shows as an empty cell, yet the key itself stays in
        // KeyRole and is saved again unless the user picks another.
        variableItem->setData(m_template->m_captions.value(key), Qt::DisplayRole);
    }
    m_model->appendRow({tagItem, variableItem, new QStandardItem(text)});
}

void TemplateEditorDialog::setTemplate(ExportTemplateClass* templ, int index)
{
    m_template = templ;
    if (!templ)
        return;
    // An index of -1 keeps whichever template is already current in the object.
    if (index != -1)
        templ->selectTemplate(index);
    // From here Apply changes the current template in place: it adds no new one and does not ask
    // about an existing description.
    m_new_template = false;
    m_docx_path = templ->m_docx_path;
    ui->TemplateType->setText(templ->m_title);
    ui->TemplateName->setText(templ->m_template_name);
    ui->DocxFileName->setText(m_docx_path);

    DocxTemplate document;
    if (!document.open(m_docx_path))
        return;
    // The rows follow the tags found in the .docx, not the stored maps. A binding stored for a tag
    // that the document no longer has gets no row, and so drops out at the next save.
    const QStringList tags = document.tags();
    document.close();
    m_model->removeRows(0, m_model->rowCount());
    for (const QString& tag : tags)
        appendRow(tag, templ->value(tag), templ->m_tag_texts.value(tag));
}

void TemplateEditorDialog::chooseDocx()
{
    const QString path = hostGetOpenFileName(this, QString(), ReportEnvironment::templateFolder(),
                                             m_docx_filters.join(QStringLiteral(";;")));
    if (!path.isEmpty())
        loadDocx(path);
}

void TemplateEditorDialog::loadDocx(const QString& path)
{
    if (!m_template)
        return;
    const QString chosen = QFileInfo(path).absoluteFilePath();
    DocxTemplate document;
    // A file that is no template (a damaged or hostile package, one without
    // fields) is refused with the reason and changes nothing here.
    if (!document.open(chosen)) {
        warn(QStringLiteral("Файл '%1' не принят как шаблон: %2.").arg(QDir::toNativeSeparators(chosen), document.error()));
        return;
    }
    // Reached only after the document opened, so a refused file leaves the path, the name and the
    // rows of the previous one in place.
    m_docx_path = chosen;
    ui->TemplateName->setText(QFileInfo(path).fileName().remove(QStringLiteral(".docx")));
    ui->DocxFileName->setText(m_docx_path);
    m_model->removeRows(0, m_model->rowCount());
    // Rows start unbound, with the document's own content as the text. A file "act.docx" therefore
    // gives the name "act" and one row per tag, each showing the not-chosen caption.
    const QMap<QString, QString> values = document.m_tag_values;
    for (const QString& tag : document.tags())
        appendRow(tag, QString(), values.value(tag));
    document.close();
}

bool TemplateEditorDialog::ask(const QString& text)
{
    return QMessageBox::question(this, Attention, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TemplateEditorDialog::warn(const QString& text)
{
    QMessageBox::warning(this, Attention, text, QMessageBox::Ok);
}

// False means that Apply must stop: either the user declined to overwrite or the copy failed. Only
// the failure shows a warning, as the user already knows of their own refusal.
bool TemplateEditorDialog::copyIntoTemplates(const QString& source, const QString& target, const QString& name,
                                             const QString& folder)
{
    if (QFileInfo::exists(target)
        && !ask(QStringLiteral("Файл '%1' уже существует в папке шаблонов (%2). \n Перезаписать его?").arg(name, folder)))
        return false;
    // An existing template stays until the new copy is complete.
    QString reason;
    const bool copied = wholefile::copy(source, target, &reason);
    if (!copied)
        warn(wholefile::withReason(QStringLiteral("Копирование '%1' в (%2). \n не удалось.").arg(name, folder), reason));
    return copied;
}

// The questions that can cancel the operation come before the template object is touched, so
// answering No needs no undo. An empty file name or a missing template ends the call silently.
void TemplateEditorDialog::applyTemplate()
{
    QString source = ui->DocxFileName->text();
    if (source.isEmpty() || !m_template)
        return;
    const QString folder = ReportEnvironment::templateFolder();
    const QString name = QFileInfo(source).fileName();
    // The target is the templates folder plus the bare file name. It also fixes the description's
    // name, even when the .docx is not copied: "D:/in/act.docx" gives "act.docx.xml" in the
    // templates folder.
    const QString target = folder + QLatin1Char('/') + name;
    if (ui->CopyFile->isChecked()) {
        // A file already at the target is not copied onto itself, and no overwrite question is
        // asked for it.
        if (!samePath(source, target) && !copyIntoTemplates(source, target, name, folder))
            return;
        source = target;
    }
    const QString descriptionPath = target + QStringLiteral(".xml");
    // A new template is described by "<docx name>.xml"; one already there
    // belongs to another template of that name.
    const bool replacesDescription = m_new_template && QFileInfo::exists(descriptionPath);
    if (replacesDescription
        && !ask(QStringLiteral("Описание шаблона '%1' уже существует в папке шаблонов (%2). \n Перезаписать его?")
                    .arg(name + QStringLiteral(".xml"), folder)))
        return;

    // Taken before addTemplate(), so that a failed save also restores the current index and
    // description path as they stood before the new template was added.
    const TemplateSnapshot before(*m_template);
    if (m_new_template)
        m_template->addTemplate(descriptionPath, true);
    // An edited template takes the .docx now shown, chosen anew or copied.
    m_template->m_docx_path = source;
    m_template->m_template_name = ui->TemplateName->text();
    if (!storeSubstitutions()) {
        // Restoring comes first, so the warning names the description path the object had before
        // Apply. When that is empty, the path planned for the new template is shown.
        before.restore(*m_template);
        warn(QStringLiteral("Не удалось сохранить описание шаблона '%1'.").arg(m_template->m_description_path.isEmpty()
                                                                                   ? descriptionPath
                                                                                   : m_template->m_description_path));
        return;
    }
    accept();
}

// Rebuilds the three maps from the rows and saves them. The old contents are cleared first, so a
// tag whose variable was reset does not keep its former binding. The caller holds the snapshot
// that undoes this when saving fails.
bool TemplateEditorDialog::storeSubstitutions()
{
    if (!m_template)
        return false;
    m_template->m_tag_variables.clear();
    m_template->m_tag_texts.clear();
    m_template->m_substituted_tags.clear();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString tag = m_model->index(row, 0).data(Qt::DisplayRole).toString();
        const QString key = m_model->index(row, 1).data(VariableListItemDelegate::KeyRole).toString();
        const QString text = m_model->index(row, 2).data(Qt::DisplayRole).toString();
        // A row left at "----" stores its text but no variable. With "date" bound to key "d1" and
        // "city" unbound, the variables map gets only "date", while the texts and the substituted
        // set get both.
        if (key != QLatin1String(VariableListItemDelegate::NoVariable))
            m_template->m_tag_variables[tag] = key;
        m_template->m_tag_texts[tag] = text;
        m_template->m_substituted_tags.insert(tag);
    }
    return m_template->saveDescription();
}
