/*
 * Keeps the variables of one document kind, finds the descriptions of that kind in the templates
 * folder and makes a filled document from the current one. Selecting a template loads its
 * description, which binds the tags of document fields to variable keys or to fixed texts. An
 * export then opens the document, looks up each of its tags in those bindings, writes the values
 * and saves the result under another path. A failure on the way ends up in the last export error,
 * which callers read together with the written flag.
 */
#include "docx/ExportTemplateClass.h"

#include "docx/DocxTemplate.h"
#include "docx/ReportEnvironment.h"
#include "docx/TemplateDescriptionFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

ExportTemplateClass::ExportTemplateClass()
{
    // Project data is taken once, here, so a later change of project doesn't reach the values of
    // an existing object. With position id -1 the object, subobject and position variables still
    // exist, but are empty.
    const ReportProjectInfo info = ReportEnvironment::projectInfo();
    const bool position = info.positionId != -1;
    addVariable(m_key_project_name, QStringLiteral("Наименование проекта"), info.projectName, TextVariable);
    addVariable(m_key_project_code, QStringLiteral("Шифр проекта"), info.projectCode, TextVariable);
    // Named as the project's own fields are ("Организация", "Описание").
    addVariable(m_key_project_owner, QStringLiteral("Организация"), info.projectOwner, TextVariable);
    addVariable(m_key_project_location, QStringLiteral("Описание проекта"), info.projectLocation, TextVariable);
    addVariable(m_key_object_name, QStringLiteral("Наименование объекта"), position ? info.objectName : QString(), TextVariable);
    addVariable(m_key_subobject_name, QStringLiteral("Наименование подобъекта"), position ? info.subobjectName : QString(),
                TextVariable);
    addVariable(m_key_position_name, QStringLiteral("Наименование позиции"), position ? info.positionName : QString(),
                TextVariable);
    addVariable(QStringLiteral("07_separator"), QStringLiteral("separator"), QString(), SeparatorVariable);
    // During this constructor m_type is still "common", so only descriptions of that kind are
    // found. A derived class that sets another type has to scan again to get its own list.
    scanTemplates();
}

ExportTemplateClass::~ExportTemplateClass() = default;

void ExportTemplateClass::exportBatch()
{
}

void ExportTemplateClass::addVariable(const QString& key, const QString& caption, const QString& value, int kind)
{
    // The first definition of a key wins: adding it again changes neither its caption, its value
    // nor its kind. Use setText() or setImage() to change a value.
    if (m_kinds.contains(key))
        return;
    m_captions.insert(key, caption);
    m_values.insert(key, value);
    m_kinds.insert(key, kind);
}

bool ExportTemplateClass::setText(const QString& key, const QString& text)
{
    // No kind is -1, so an unknown key is refused by the same test as a key of another kind.
    if (m_kinds.value(key, -1) != TextVariable)
        return false;
    m_values[key] = text;
    return true;
}

bool ExportTemplateClass::setImage(const QString& key, const QPixmap& picture)
{
    if (m_kinds.value(key, -1) != ImageVariable)
        return false;
    m_pictures[key] = picture;
    // The picture itself stays in m_pictures. The fill() of this class reads only m_values, so for
    // a tag bound to this key it passes on this word, not the picture.
    m_values[key] = QStringLiteral("image");
    return true;
}

QString ExportTemplateClass::value(const QString& tag) const
{
    // Gives the key of the variable bound to the tag, not its text, which is in m_values under
    // that key. Empty when the tag is bound to no variable.
    return m_tag_variables.value(tag);
}

void ExportTemplateClass::scanTemplates()
{
    m_descriptions.clear();
    m_unreadable.clear();
    const QString folder = ReportEnvironment::templateFolder();
    if (folder.isEmpty())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files,
                                                           QDir::Name | QDir::IgnoreCase);
    // Three outcomes: a file that can't be read is listed with its reason, one of another kind is
    // passed over silently, and one of this kind gets the next index. Indexes run from 0 without
    // gaps, in file name order, and selectTemplate() relies on that for its range check.
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        QDomDocument doc;
        QString reason;
        if (!TemplateDescriptionFile::read(path, doc, nullptr, &reason))
            m_unreadable << QStringLiteral("%1: %2").arg(file.fileName(), reason);
        else if (readTemplateType(path))
            m_descriptions.insert(m_descriptions.size(), path);
    }
}

bool ExportTemplateClass::readTemplateType(const QString& path) const
{
    QDomDocument doc;
    if (!TemplateDescriptionFile::read(path, doc))
        return false;
    const QDomElement type = doc.elementsByTagName(QStringLiteral("template_type")).item(0).toElement();
    // A description without the type element or its value attribute belongs to no kind, not to
    // every kind.
    return !type.isNull() && type.hasAttribute(QStringLiteral("value"))
        && type.attribute(QStringLiteral("value")) == m_type;
}

QString ExportTemplateClass::readTemplateName(int index) const
{
    QDomDocument doc;
    // The file is read again at each call, so the name is the one on disk now. A description that
    // has become unreadable keeps its index in templateNames() with an empty name.
    if (!m_descriptions.contains(index) || !TemplateDescriptionFile::read(m_descriptions.value(index), doc))
        return QString();
    return doc.elementsByTagName(QStringLiteral("template_name")).item(0).toElement().attribute(QStringLiteral("value"));
}

QMap<int, QString> ExportTemplateClass::templateNames() const
{
    QMap<int, QString> names;
    for (auto it = m_descriptions.cbegin(); it != m_descriptions.cend(); ++it)
        names.insert(it.key(), readTemplateName(it.key()));
    return names;
}

bool ExportTemplateClass::selectTemplate(int index)
{
    if (index < 0 || index >= m_descriptions.size())
        return false;
    const int keptIndex = m_current_index;
    const QString keptPath = m_description_path;
    // loadDescription() takes its file from m_description_path, so the index and path must be
    // switched before the call and put back if it fails.
    m_current_index = index;
    m_description_path = m_descriptions.value(index);
    if (loadDescription())
        return true;
    m_current_index = keptIndex;
    m_description_path = keptPath;
    // The previous description is loaded again from disk after its path is restored; with no
    // earlier selection there is nothing to reload.
    if (!keptPath.isEmpty())
        loadDescription();
    return false;
}

void ExportTemplateClass::addTemplate(const QString& descriptionPath, bool makeCurrent)
{
    // Keys have no gaps, so the size is the next free index: with 0, 1 and 2 taken the new one is
    // 3. Making it current sets only the index and path; the tag bindings and document path stay
    // those of the earlier template until loadDescription() runs.
    const int n = m_descriptions.size();
    m_descriptions.insert(n, descriptionPath);
    if (makeCurrent) {
        m_current_index = n;
        m_description_path = descriptionPath;
    }
}

void ExportTemplateClass::fill(DocxTemplate* document)
{
    if (!document)
        return;
    for (const QString& tag : document->tags()) {
        // A variable binding wins over a fixed text for the same tag, and a tag with neither is
        // left untouched. A binding to a key that has no value writes an empty string.
        if (m_tag_variables.contains(tag))
            document->setValue(tag, m_values.value(m_tag_variables.value(tag)));
        else if (m_tag_texts.contains(tag))
            document->setValue(tag, m_tag_texts.value(tag));
    }
}

void ExportTemplateClass::exportTo(const QString& outputPath)
{
    // Cleared before anything can fail, so an early return never shows the result of an earlier
    // export.
    m_export_written = false;
    setLastExportError(QString());
    auto document = std::make_unique<DocxTemplate>();
    if (!openTemplate(*document))
        return;
    // The call is virtual: a derived class changes what is filled in while the opening, saving and
    // error handling here stay the same.
    fill(document.get());
    m_export_written = document->save(outputPath, &m_export_error);
    document->close();
}

QString ExportTemplateClass::templateError(const QString& path, const DocxTemplate& document)
{
    // An empty result means the document gave no reason. The export has still failed then, so
    // success must be read from lastExportWritten(), not from an empty error.
    return document.error().isEmpty() ? QString()
                                      : QStringLiteral("шаблон %1 не прочитан: %2").arg(path, document.error());
}

bool ExportTemplateClass::openTemplate(DocxTemplate& document)
{
    if (!document.open(m_docx_path)) {
        setLastExportError(templateError(m_docx_path, document));
        return false;
    }
    // The fields are checked first, and the picture test runs only if they pass. A refused
    // document is closed here, while an accepted one stays open and the caller must close it.
    QString refusal = fieldlessReason(document);
    // A report of pictures whose picture fields no key finds would be said
    // to be made with the template's placeholders in their places.
    if (refusal.isEmpty() && document.untitledPictures() > 0
        && std::find(m_kinds.cbegin(), m_kinds.cend(), int(ImageVariable)) != m_kinds.cend())
        refusal = QStringLiteral("у его полей для рисунков (%1) нет ни тега, ни названия — так их сохраняет LibreOffice, "
                                 "и отчет не может вставить в них рисунки. Сохраните шаблон в Word")
                      .arg(document.untitledPictures());
    if (refusal.isEmpty())
        return true;
    document.close();
    setLastExportError(QStringLiteral("шаблон %1 не принят: %2").arg(m_docx_path, refusal));
    return false;
}

QString ExportTemplateClass::fieldlessReason(const DocxTemplate& document) const
{
    // Tags counted as described come from three places: the substituted set, the variable bindings
    // and the fixed texts.
    QSet<QString> described = m_substituted_tags;
    for (auto it = m_tag_variables.cbegin(); it != m_tag_variables.cend(); ++it)
        described.insert(it.key());
    for (auto it = m_tag_texts.cbegin(); it != m_tag_texts.cend(); ++it)
        described.insert(it.key());
    QStringList fields = document.tags();
    fields.removeAll(QString());
    for (const QString& field : fields) {
        // One known field is enough to accept the document. A description that names no tags
        // accepts a document with at least one tagged field.
        if (described.isEmpty() || described.contains(field))
            return QString();
    }
    if (fields.isEmpty())
        return QStringLiteral("в нем нет ни одного поля (элемента управления содержимым с тегом), отчет заполнять нечем");
    // At most five fields are named: of seven, the first five are listed and the ending for "and
    // others" is added; with exactly five it is not.
    const QString listed = QStringLiteral("«%1»").arg(fields.mid(0, 5).join(QStringLiteral("», «")))
        + (fields.size() > 5 ? QStringLiteral(" и другие") : QString());
    if (!document.keysFromTitles().isEmpty())
        return QStringLiteral("у его полей (%1) нет тегов, по которым отчет их заполняет, — так сохраняет шаблон "
                              "LibreOffice. Сохраните шаблон в Word или назначьте полям переменные в редакторе шаблонов")
            .arg(listed);
    return QStringLiteral("ни одно его поле (%1) не названо в описании шаблона %2").arg(listed, m_description_path);
}

QString ExportTemplateClass::tagOfVariable(const QString& key) const
{
    // The map goes from tag to variable, so the search is linear. Its keys are sorted: if "a" and
    // "b" are both bound to the variable, "a" is returned.
    for (auto it = m_tag_variables.cbegin(); it != m_tag_variables.cend(); ++it) {
        if (it.value() == key)
            return it.key();
    }
    return QString();
}
