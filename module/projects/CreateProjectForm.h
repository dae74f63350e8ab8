#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

class ProjectContext;
class QRegularExpressionValidator;
namespace Ui { class CreateProjectFormClass; }
namespace projectCreation { struct ServerLogin; }

// The new-project wizard: server and projection, project data, folders, and a
// last page that logs the creation of the database, its schema, the
// projection, the folders, the project row and the project file.
class CreateProjectForm : public QDialog
{
    Q_OBJECT
public:
    explicit CreateProjectForm(QWidget* parent = nullptr);
    ~CreateProjectForm() override;

    // The temporary context the creation fills (tests read it).
    ProjectContext& temporaryContext() { return *m_context; }
    bool connectionTested() const { return m_connectionTested; }

    void chooseProjectFile();
    void chooseSchemaFile();
    void testConnection();
    void createProject();
    void nextPage();
    void previousPage();
    void invalidateConnectionTest();
    void onProjectionChosen(int index);

private:
    void loadProjectionList();
    void updatePageButtons();
    void warn(const QString& text);
    void log(const QString& text);
    // True when the last test passed the server's checks (connection, rights,
    // PostGIS) with the login now in the fields: only the name is left to check.
    bool serverPassedForCurrentLogin() const;
    bool createProjectSteps();
    bool folderStep(const QString& label, const QString& path, QString& target, bool copyTemplates);
    // The steps after CREATE DATABASE up to the project file; false leaves
    // the new database to be dropped again.
    bool deployCreatedDatabase(const projectCreation::ServerLogin& login);
    bool loadCreatedProject();

    std::unique_ptr<Ui::CreateProjectFormClass> ui;
    std::unique_ptr<ProjectContext> m_context;
    QString m_schemaPath;
    bool m_connectionTested = false;
    QStringList m_serverPassedLogin;   // host, port, user, password of the last server pass
    bool m_creationStopped = false;    // the last "Создать" stopped: the user may go back
    QRegularExpressionValidator* m_nameValidator = nullptr;
};
