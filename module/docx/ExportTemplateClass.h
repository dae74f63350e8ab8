#pragma once

#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>

class DocxTemplate;

using StringMap = QMap<QString, QString>;

// The kind of a report template variable.
enum TemplateVariableKind {
    TextVariable = 0,
    TableVariable = 1,
    ImageVariable = 2,
    SeparatorVariable = 3
};

// Which condition widgets the report generator shows for a document kind.
enum ReportConditionMask {
    ConditionElementFilter = 0x1,
    ConditionOutputFolder = 0x2,
    ConditionCycles = 0x4,
    ConditionTemperatureColormap = 0x8,
    ConditionDeformationColormap = 0x10,
    ConditionTemperatureDifferenceColormap = 0x20,
    ConditionProjectPart = 0x40,
    ConditionSingleCycle = 0x80,
    ConditionPositionSelector = 0x100,
    ConditionDefectsOnly = 0x200
};

// The base of every report template: one document kind with its variables,
// the descriptions of its kind in the templates folder, the current template
// with its tag bindings, and the export of a filled document. The base is
// the kind "common" with the project and position variables.
class ExportTemplateClass
{
public:
    ExportTemplateClass();
    virtual ~ExportTemplateClass();

    virtual void exportBatch();
    virtual void fill(DocxTemplate* document);
    virtual void exportTo(const QString& outputPath);

    void addVariable(const QString& key, const QString& caption, const QString& value, int kind);
    bool setText(const QString& key, const QString& text);
    bool setImage(const QString& key, const QPixmap& picture);
    QString value(const QString& tag) const;

    void scanTemplates();
    // The description files of the templates folder that scanTemplates could
    // not read, as "<file>: <reason>": their templates are not offered.
    QStringList unreadableDescriptions() const { return m_unreadable; }
    bool readTemplateType(const QString& path) const;
    QString readTemplateName(int index) const;
    QMap<int, QString> templateNames() const;
    bool selectTemplate(int index);
    void addTemplate(const QString& descriptionPath, bool makeCurrent);

    bool loadDescription();
    bool saveDescription();

    // Whether the last exportTo (or exportBatch) wrote its document; the
    // generator reports and opens only what was written.
    bool lastExportWritten() const { return m_export_written; }
    // Why the last export was not written (the server's message when a
    // statement failed while its document was made, or the system's reason
    // when the file could not be written); empty otherwise.
    QString lastExportError() const { return m_export_error; }
    // Whether that reason is a failed statement's rather than the file's.
    bool lastExportQueryFailed() const { return m_export_query_failed; }
    // Why a template could not be opened, for setLastExportError: a part
    // too large or nested too deep named; empty for other failures.
    static QString templateError(const QString& path, const DocxTemplate& document);
    // Opens the template of this description for a report: false, with the
    // reason as the last export error, when it cannot be read or holds no
    // field the description fills (a template whose fields lost their tags),
    // or, for a kind with pictures, picture fields no key finds.
    bool openTemplate(DocxTemplate& document);
    // Why the opened document gives this description's report nothing to
    // fill; empty when it holds a field of it.
    QString fieldlessReason(const DocxTemplate& document) const;
    void setLastExportError(const QString& reason, bool queryFailed = false)
    {
        m_export_error = reason;
        m_export_query_failed = queryFailed;
    }
    // The first tag, in ascending order, that the current description binds
    // to the variable; empty when none.
    QString tagOfVariable(const QString& key) const;

    int m_current_index = -1;
    QString m_description_path;
    QString m_template_name;
    QString m_docx_path;
    int m_element_kind = 3;
    QString m_key_project_name = QStringLiteral("00_project_name");
    QString m_key_project_code = QStringLiteral("01_project_code");
    QString m_key_project_owner = QStringLiteral("02_project_owner");
    QString m_key_project_location = QStringLiteral("03_project_location");
    QString m_key_object_name = QStringLiteral("04_object_name");
    QString m_key_subobject_name = QStringLiteral("05_subobject_name");
    QString m_key_position_name = QStringLiteral("06_position_name");
    int m_condition_mask = 0;
    StringMap m_captions;
    StringMap m_values;
    QMap<QString, int> m_kinds;
    QMap<QString, QPixmap> m_pictures;
    StringMap m_tag_variables;
    StringMap m_tag_texts;
    QSet<QString> m_substituted_tags;
    QMap<int, QString> m_descriptions;
    QStringList m_unreadable;
    QString m_type = QStringLiteral("common");
    QString m_title = QString::fromUtf8("Основной шаблон");

protected:
    bool m_export_written = false;
    QString m_export_error;
    bool m_export_query_failed = false;
};
