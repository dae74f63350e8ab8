/*
 * Hands a document to the desktop's opener and, when that fails, gives the reason on the command
 * line and in a modal box that offers the folder or the path instead. Both public functions pass
 * through openDocument and differ only in a flag that words the messages: a document just saved,
 * or merely a file at a path.
 */
#include "core/WrittenDocument.h"

#include "core/HostOutput.h"
#include "hostqt/hostopenurl.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

// Why no program took the document, in the user's words.
QString refusalText(const QString& programs)
{
    if (hostLastOpenFailure() == HostOpenFailure::NoOpener)
        return QStringLiteral("на компьютере нет программы xdg-open, которой открываются документы (пакет xdg-utils)");
    // Any failure other than a missing opener gets this wording; `programs` follows "для", so
    // callers pass it in the genitive.
    return QStringLiteral("на компьютере нет программы для %1").arg(programs);
}

bool openDocument(QWidget* parent, const QString& path, const QString& programs, bool written)
{
    if (hostOpenUrl(QUrl::fromLocalFile(path)))
        return true;
    // Taken before the box is shown: hostLastOpenFailure is not told which attempt is meant, and
    // the folder button below makes another.
    const QString why = refusalText(programs);
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    // Both values go into one arg call, so a "%2" inside a file name is not substituted again.
    hostPrint(written ? QStringLiteral("\nДокумент не открылся: %1. Документ сохранен: %2\n").arg(why, file)
                      : QStringLiteral("\nДокумент не открылся: %1. Файл: %2\n").arg(why, file));
    const QString opening = written ? QStringLiteral("Документ записан, но открыть его не удалось: %1.").arg(why)
                                    : QStringLiteral("Открыть документ не удалось: %1.").arg(why);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Документ не открыт"),
                    opening
                        + QStringLiteral("\n\nФайл: %1\nПапка: %2\n\n"
                                         "Откройте папку (кнопка «Открыть папку» или файловый менеджер) и откройте файл "
                                         "программой, которая его читает, или скопируйте путь.")
                              .arg(file, folder),
                    QMessageBox::NoButton, parent);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* openFolder = box.addButton(QStringLiteral("Открыть папку"), QMessageBox::ActionRole);
    QPushButton* copyPath = box.addButton(QStringLiteral("Копировать путь"), QMessageBox::ActionRole);
    QPushButton* close = box.addButton(QStringLiteral("Закрыть"), QMessageBox::RejectRole);
    // Enter then just dismisses the box, as Escape does through the reject role.
    box.setDefaultButton(close);
    box.exec();
    // The folder is tried only if its button was clicked; when it opens, the branch below compares
    // false and nothing more happens.
    if (box.clickedButton() == openFolder && !hostOpenUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
        hostPrint(QStringLiteral("Папка не открылась: откройте ее в файловом менеджере: %1\n").arg(folder));
    else if (box.clickedButton() == copyPath)
        QApplication::clipboard()->setText(file);
    // Still false after the folder opened: the result speaks of the document alone.
    return false;
}

} // namespace

bool openWrittenDocument(QWidget* parent, const QString& path, const QString& programs)
{
    return openDocument(parent, path, programs, true);
}

bool openShippedDocument(QWidget* parent, const QString& path, const QString& programs)
{
    return openDocument(parent, path, programs, false);
}
