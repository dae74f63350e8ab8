/*
 * Builds a form with one path field for each missing folder and keeps the fields in m_fields in
 * the order they were passed in, so that an index means the same folder to the caller and to
 * chosen. Paths are shown with the system's separators and turned back to forward slashes when
 * read. Once the fields exist, followWorkFolder ties the temporary folder's field to the work
 * folder's.
 */
#include "core/ProjectFoldersDialog.h"

#include "core/FolderChoice.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ProjectFoldersDialog::ProjectFoldersDialog(QWidget* parent, const QString& projectFile,
                                           const QVector<MissingProjectFolder>& missing)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Папки проекта на этом компьютере"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Папок, которые называет файл проекта %1, на этом компьютере нет: возможно, файл перенесен "
                       "с другого компьютера.\nУкажите папки здесь. Предложены папки рядом с файлом проекта; "
                       "недостающие будут созданы. Файл проекта запомнит выбор.")
            .arg(QDir::toNativeSeparators(projectFile)),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* grid = new QGridLayout;
    // Each folder takes two grid rows: the second one starts at row 2, with its field there and
    // the path named in the file below it in row 3.
    int row = 0;
    for (const MissingProjectFolder& folder : missing) {
        auto* caption = new QLabel(folder.caption + QLatin1Char(':'), this);
        auto* named = new QLabel(QStringLiteral("в файле: %1").arg(folder.named.isEmpty()
                                                                       ? QStringLiteral("не задана")
                                                                       : QDir::toNativeSeparators(folder.named)),
                                 this);
        named->setWordWrap(true);
        named->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* field = new QLineEdit(QDir::toNativeSeparators(folder.proposal), this);
        // followWorkFolder finds the fields by these names, so they must match the ones it looks
        // for.
        field->setObjectName(folder.objectName);
        // Wide enough for a whole path under a home folder at 1280 × 800.
        field->setMinimumWidth(600);
        auto* choose = new QToolButton(this);
        choose->setText(QStringLiteral("..."));
        choose->setObjectName(folder.objectName + QStringLiteral("Btn"));
        // The button's handler keeps its own copy of the title, since it runs after the loop's
        // reference is gone.
        const QString title = folder.caption;
        connect(choose, &QToolButton::clicked, this,
                [this, field, title] { chooseFolderInto(this, field, title, field->text()); });
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(choose, row, 2);
        grid->addWidget(named, row + 1, 1, 1, 2);
        row += 2;
        m_fields << field;
    }
    layout->addLayout(grid);
    // Has to come after the loop, because it searches the dialog's children for fields already
    // made.
    followWorkFolder();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* open = new QPushButton(QStringLiteral("Открыть проект"), this);
    open->setObjectName(QStringLiteral("AcceptBtn"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    open->setDefault(true);
    buttons->addWidget(open);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(open, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The temporary folder is proposed as "temp" in the work folder: while the
// user has not typed it himself, it follows the work folder given.
void ProjectFoldersDialog::followWorkFolder()
{
    QLineEdit* work = findChild<QLineEdit*>(QStringLiteral("WorkDir"));
    QLineEdit* temp = findChild<QLineEdit*>(QStringLiteral("TempDir"));
    // Only missing folders have fields, so either one may be absent, and then there is nothing to
    // follow.
    if (!work || !temp)
        return;
    // Used both for the comparison and for later updates, so the two agree: a work folder /d/p
    // gives /d/p/temp.
    const auto proposed = [](const QString& workDir) {
        return QDir::toNativeSeparators(QDir::fromNativeSeparators(workDir.trimmed()) + QStringLiteral("/temp"));
    };
    // A temporary folder proposed elsewhere is left alone; linked, it would be overwritten at the
    // first change of the work folder.
    if (temp->text() != proposed(work->text()))
        return;
    // textEdited comes from the user's typing and not from setText, so the updates made below do
    // not count as typing.
    connect(temp, &QLineEdit::textEdited, this, [this] { m_tempTyped = true; });
    connect(work, &QLineEdit::textChanged, this, [this, temp, proposed](const QString& text) {
        if (!m_tempTyped)
            temp->setText(proposed(text));
    });
}

QString ProjectFoldersDialog::chosen(int i) const
{
    // An index out of range gives a null pointer from value(), and so an empty path; a field left
    // blank gives an empty path too.
    return QDir::fromNativeSeparators(m_fields.value(i) ? m_fields[i]->text().trimmed() : QString());
}
