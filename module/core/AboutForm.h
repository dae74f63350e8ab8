#pragma once

#include <QDialog>
#include <memory>

namespace Ui { class AboutFormClass; }

// The about box: logo, title and the module's file version.
class AboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit AboutForm(QWidget* parent = nullptr);
    ~AboutForm() override;

private:
    std::unique_ptr<Ui::AboutFormClass> ui;
};
