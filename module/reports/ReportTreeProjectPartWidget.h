/*
 * Declares a widget around a combo with the project tree, from which a report reads the table and
 * id of the part to cover; the answers come from the ReportPartTree it holds.
 */
#pragma once

#include <QWidget>

#include <memory>

class ReportPartTree;
namespace Ui { class ReportTreeProjectPartWidgetClass; }

// One project part (project, object, subobject or position) for a report.
class ReportTreeProjectPartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReportTreeProjectPartWidget(QWidget* parent = nullptr);
    ~ReportTreeProjectPartWidget() override;

    void loadPartTree();
    void onPartChanged();
    QString partTable() const;
    int partId() const;

    ReportPartTree* tree() const { return m_tree; }

    std::unique_ptr<Ui::ReportTreeProjectPartWidgetClass> ui;

private:
    ReportPartTree* m_tree;
};
