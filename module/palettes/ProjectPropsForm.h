#pragma once

#include <QWidget>
#include <memory>

namespace Ui { class Form; }

// The page "Проект" of the project settings: name, code, organisation and
// description of the open project.
class ProjectPropsForm : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectPropsForm(QWidget* parent = nullptr);
    ~ProjectPropsForm() override;

    // Fills the fields from the project context.
    void refresh();
    // The fields (empty ones included) become the context's, then the project
    // is stored in the database and in its file.
    void btnApplyClick();

private:
    std::unique_ptr<Ui::Form> ui;
};
