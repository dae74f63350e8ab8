// Loading and saving the current template description of ExportTemplateClass.
#include "docx/DocxTemplate.h"
#include "docx/ExportTemplateClass.h"
#include "docx/ReportEnvironment.h"
#include "docx/TemplateDescriptionFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// When nothing has the name, item(0) is a null node and the result a null element, which callers
// test with isNull().
QDomElement firstNamed(const QDomDocument& doc, const QString& name)
{
    return doc.elementsByTagName(name).item(0).toElement();
}

} // namespace

// Everything is read into local variables and copied to the members only after the last check, so
// a failed load leaves the earlier bindings, name and document path whole. A file or document that
// can't be read is reported through the printer; a wrong kind or an incomplete description is
// refused silently.
bool ExportTemplateClass::loadDescription()
{
    QDomDocument doc;
    int error = 0;
    if (!TemplateDescriptionFile::read(m_description_path, doc, &error)) {
        ReportEnvironment::print((error == 1 ? QStringLiteral("Ошибка загрузки файла %1")
                                             : QStringLiteral("Ошибка разбора файла %1"))
                                     .arg(m_description_path));
        return false;
    }
    const QString value = QStringLiteral("value");
    // Counts the parts found, to be compared with the expected number at the end: one for each of
    // the three meta values and one for each substitution that has a tag.
    int count = 0;
    const QDomElement type = firstNamed(doc, QStringLiteral("template_type"));
    if (!type.isNull() && type.hasAttribute(value)) {
        // Another kind is refused at once, while a missing type only leaves the count short and
        // fails at the final comparison.
        if (type.attribute(value) != m_type)
            return false;
        count = 1;
    }
    QString name;
    const QDomElement nameElement = firstNamed(doc, QStringLiteral("template_name"));
    if (!nameElement.isNull() && nameElement.hasAttribute(value)) {
        name = nameElement.attribute(value);
        ++count;
    }
    QString docx;
    const QDomElement docxElement = firstNamed(doc, QStringLiteral("template_docx_path"));
    if (!docxElement.isNull() && docxElement.hasAttribute(value)) {
        docx = docxElement.attribute(value);
        ++count;
    }
    // A relative path is looked up in the templates folder first; if nothing exists there, the
    // path is used as the description gives it.
    const QString candidate = QDir(ReportEnvironment::templateFolder()).filePath(docx);
    if (QFileInfo::exists(candidate))
        docx = candidate;

    // Opened only to prove that the document can be read before the current bindings are replaced;
    // openTemplate() opens it again for the export.
    DocxTemplate document;
    if (!document.open(docx)) {
        ReportEnvironment::print(QStringLiteral("Ошибка файла шаблона %1: %2").arg(docx, document.error()));
        return false;
    }
    document.tags();
    document.close();

    const QDomNodeList substitutions = doc.elementsByTagName(QStringLiteral("substitution"));
    // With two substitutions five parts are expected. If one of them lacks its tag the count
    // reaches four, and the whole description is refused.
    const int expected = substitutions.count() + 3;
    StringMap variables;
    StringMap texts;
    for (int i = 0; i < substitutions.count(); ++i) {
        const QDomElement s = substitutions.item(i).toElement();
        if (!s.hasAttribute(QStringLiteral("tag")))
            continue;
        // A substitution counts once it has a tag, even with neither variable nor text. When a tag
        // is repeated, the later attribute replaces the earlier one.
        ++count;
        const QString tag = s.attribute(QStringLiteral("tag"));
        if (s.hasAttribute(QStringLiteral("var")))
            variables[tag] = s.attribute(QStringLiteral("var"));
        if (s.hasAttribute(QStringLiteral("text")))
            texts[tag] = s.attribute(QStringLiteral("text"));
    }
    if (count != expected)
        return false;
    m_tag_variables = variables;
    m_tag_texts = texts;
    m_substituted_tags.clear();
    // The set is rebuilt from both maps, so a tag that had neither a variable nor a text drops out
    // and isn't written by the next save.
    for (const QString& tag : variables.keys() + texts.keys())
        m_substituted_tags.insert(tag);
    m_template_name = name;
    m_docx_path = docx;
    return true;
}

bool ExportTemplateClass::saveDescription()
{
    const QString folder = ReportEnvironment::templateFolder();
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("template"));
    doc.appendChild(root);
    QDomElement meta = doc.createElement(QStringLiteral("meta"));
    root.appendChild(meta);
    const auto addMeta = [&](const char* name, const QString& v) {
        QDomElement e = doc.createElement(QLatin1String(name));
        e.setAttribute(QStringLiteral("value"), v);
        meta.appendChild(e);
    };
    addMeta("template_type", m_type);
    addMeta("template_name", m_template_name);
    // Both paths go through storedPath() with the templates folder. loadDescription() doesn't read
    // this first one back; it needs the type, the name and the document path.
    addMeta("template_path", TemplateDescriptionFile::storedPath(m_description_path, folder));
    addMeta("template_docx_path", TemplateDescriptionFile::storedPath(m_docx_path, folder));
    QDomElement substitutions = doc.createElement(QStringLiteral("substitutions"));
    root.appendChild(substitutions);
    QStringList tags = m_substituted_tags.values();
    // A QSet has no fixed order, so the tags are sorted to keep the substitutions in the same
    // order from one save to the next.
    tags.sort();
    for (const QString& tag : tags) {
        QDomElement s = doc.createElement(QStringLiteral("substitution"));
        s.setAttribute(QStringLiteral("tag"), tag);
        // A tag may carry both attributes, and both are kept, although fill() then uses the
        // variable.
        if (m_tag_variables.contains(tag))
            s.setAttribute(QStringLiteral("var"), m_tag_variables.value(tag));
        if (m_tag_texts.contains(tag))
            s.setAttribute(QStringLiteral("text"), m_tag_texts.value(tag));
        substitutions.appendChild(s);
    }
    return TemplateDescriptionFile::write(m_description_path, doc);
}
