#pragma once

#include <QDialog>
#include <QStringList>

#include "docx/ExportTemplateClass.h"

#include <memory>

class QStandardItemModel;

namespace Ui {
class TemplateEditorDialogClass;
}

// Creates or edits the description of one template of a report document
// kind: the .docx, the template's name and the binding of every tag to a
// variable of the kind or to a fixed text.
class TemplateEditorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TemplateEditorDialog(QWidget* parent = nullptr);
    ~TemplateEditorDialog() override;

    void setNewTemplate(ExportTemplateClass* templ);
    void setTemplate(ExportTemplateClass* templ, int index);
    void chooseDocx();
    // Shows the tags of a .docx, each with its own content as fixed text.
    void loadDocx(const QString& path);
    void applyTemplate();
    bool storeSubstitutions();

    QStandardItemModel* model() const { return m_model; }

private:
    void appendRow(const QString& tag, const QString& key, const QString& text);
    bool copyIntoTemplates(const QString& source, const QString& target, const QString& name, const QString& folder);
    bool ask(const QString& text);
    void warn(const QString& text);

    std::unique_ptr<Ui::TemplateEditorDialogClass> ui;
    ExportTemplateClass* m_template = nullptr;
    QStandardItemModel* m_model = nullptr;
    QString m_docx_path;
    QStringList m_docx_filters;
    bool m_new_template = true;
};
