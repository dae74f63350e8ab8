#pragma once

#include <QWidget>
#include <memory>

namespace Ui { class ProjectPathForm; }

// The page "Пути" of the project settings: the project file (shown only) and
// the working, templates and temporary folders.
class ProjectPathForm : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectPathForm(QWidget* parent = nullptr);
    ~ProjectPathForm() override;

    void refresh();
    // Non-empty folder fields replace the context's folders; then the project file is saved.
    void btnApplyClick();
    void btn_OpenProjectClick();

private:
    std::unique_ptr<Ui::ProjectPathForm> ui;
};
