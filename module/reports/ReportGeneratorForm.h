#pragma once

#include "docx/ExportTemplateClass.h"

#include <QDialog>
#include <QIcon>
#include <QMetaType>

#include <memory>
#include <vector>

class QAction;
class QListWidgetItem;
class QMenu;
class QStandardItemModel;
namespace Ui { class ReportGeneratorFormClass; }

// The template object of a document-kind item, under the name "ExportTemplateClass*".
Q_DECLARE_METATYPE(ExportTemplateClass*)

// The report generator: document kinds, their templates, the conditions the
// chosen kind asks for, and the generation of the document.
class ReportGeneratorForm : public QDialog
{
    Q_OBJECT
public:
    explicit ReportGeneratorForm(QWidget* parent = nullptr);
    ~ReportGeneratorForm() override;

    void showConditions(const QModelIndex& index);
    void createTemplate();
    void editTemplate();
    void deleteTemplate();
    void generateReport();
    QString askOutputPath(const QString& suggestedName, const QString& startFolder);

    static ExportTemplateClass* templateOf(const QModelIndex& index);
    // The condition widget of the row of the bit; null when the row is not shown.
    QWidget* conditionWidget(int bit) const;

    QStandardItemModel* documentModel() const { return m_documents; }
    QStandardItemModel* templateModel() const { return m_template_model; }
    const std::vector<std::unique_ptr<ExportTemplateClass>>& templates() const { return m_templates; }

    std::unique_ptr<Ui::ReportGeneratorFormClass> ui;

private:
    void setupTemplateActions();
    void setupTemplateMenu();
    void loadIcons();
    void fillDocumentList();
    // The kind and template lists as wide as their longest names.
    void fitListsToNames();
    // The condition rows at their widgets' sizes, the list as wide as the
    // widest, the dialog grown (within the screen) to show them.
    void fitConditionsToRows();
    void clearConditions();
    QWidget* makeConditionWidget(int bit, ExportTemplateClass* object);
    // Copies the values of the rows the kind reads; false (after the warning)
    // when the folder row has no folder.
    bool copyConditions(ExportTemplateClass* object);
    bool haveCycles(ExportTemplateClass* object) const;
    void warn(const QString& text);
    void generateDocument(ExportTemplateClass* object);
    void generateBatch(ExportTemplateClass* object);
    void openDocument(const QString& path);

    std::vector<std::unique_ptr<ExportTemplateClass>> m_templates;
    QStandardItemModel* m_documents = nullptr;
    QStandardItemModel* m_template_model = nullptr;
    QIcon m_create_icon, m_edit_icon, m_delete_icon;
    QAction* m_create_action = nullptr;
    QAction* m_edit_action = nullptr;
    QAction* m_delete_action = nullptr;
    QMenu* m_menu = nullptr;
    // Whether the one-cycle row offered a cycle at the last copy.
    bool m_single_cycle_chosen = true;
};
