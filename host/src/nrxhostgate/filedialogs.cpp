/*
 * Answers requests for a file to open, a file to save or a folder. Each request first goes to
 * HostFileAnswers, which takes a queued path or asks the provider; if neither answers, Qt's own
 * file dialog runs with the dialog driver watching. The dialog starts where the caller says, else
 * in the folder remembered for this kind and filter, and an accepted choice updates that memory.
 * An empty path returned from the dialog means it was cancelled.
 */
#include "hostfiledialogs.h"

#include "hostdialogdriver.h"
#include "hostfilecolumns.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>

namespace {

// A queued answer or the provider's; false when the real dialog must show.
bool scripted(const HostFileAnswers::Request& request, QString* path)
{
    HostFileAnswers& answers = HostFileAnswers::instance();
    // Noted before anyone answers, so the record also holds requests that end in the real dialog.
    answers.noteRequest(request);
    // A queued answer wins over the provider, which is then not asked.
    if (answers.hasAnswer()) {
        *path = answers.take();
        return true;
    }
    return answers.fromProvider(request, path);
}

QString& documentFolder()
{
    // Built on first use, so it does not depend on the order in which statics are initialised.
    static QString folder;
    return folder;
}

QString settingsKey(HostFileAnswers::Kind kind, const QString& filter)
{
    // A filter may hold slashes and other characters with a meaning in a settings key, so kind and
    // filter are hashed: kind number 1 with "*.dwg" hashes "1:*.dwg". Renumbering the kinds or
    // rewording a filter therefore loses the folders remembered under the old key.
    const QByteArray what = QByteArray::number(int(kind)) + ':' + filter.toUtf8();
    return QStringLiteral("fileDialogs/") + QString::fromLatin1(QCryptographicHash::hash(what, QCryptographicHash::Md5).toHex().left(12));
}

// Where the user goes on with this kind of file: the folder the last one came from, else the
// project's, else the user's documents.
QString defaultFolder(HostFileAnswers::Kind kind, const QString& filter)
{
    const QString last = QSettings(QStringLiteral("cadhost"), QStringLiteral("cadhost")).value(settingsKey(kind, filter)).toString();
    // A remembered folder that has since been deleted or unmounted is passed over.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    if (!documentFolder().isEmpty() && QFileInfo(documentFolder()).isDir())
        return documentFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// A folder or file given by the caller stands; a bare file name is put in the default folder.
QString startIn(HostFileAnswers::Kind kind, const QString& dir, const QString& filter)
{
    // An absolute path is not checked for existence here.
    if (!dir.isEmpty() && QFileInfo(dir).isAbsolute())
        return dir;
    const QString folder = defaultFolder(kind, filter);
    // With the default folder /home/u/work, "plan.dwg" becomes /home/u/work/plan.dwg.
    return dir.isEmpty() ? folder : QDir(folder).filePath(dir);
}

// Returns the choice unchanged so that it can wrap the dialog call. A cancelled dialog leaves the
// remembered folder as it was.
QString remembered(HostFileAnswers::Kind kind, const QString& filter, const QString& chosen)
{
    if (!chosen.isEmpty()) {
        const QFileInfo info(chosen);
        // A chosen folder is remembered itself, a chosen file by the folder it lies in: /a/b/c.dwg
        // stores /a/b.
        const QString folder = kind == HostFileAnswers::Kind::Directory ? info.absoluteFilePath() : info.absolutePath();
        QSettings(QStringLiteral("cadhost"), QStringLiteral("cadhost")).setValue(settingsKey(kind, filter), folder);
    }
    return chosen;
}

// The file list's sizes and dates as the host's locale writes them: the file
// system model takes the process's system locale, English under LANG=C.
class HostLocaleFileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // In QFileSystemModel column 1 is the size and column 3 the date. Other columns and other
        // roles, such as icons and alignment, pass through untouched.
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy; the file system model understands only its own.
        const QModelIndex source = mapToSource(index);
        // A default-constructed QLocale is the one the application set with QLocale::setDefault,
        // if it set one.
        const QLocale locale;
        if (index.column() == 3)
            return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source))
            return QString();
        // Traditional units step by 1024, so 1536 bytes become 1.5 in the KB unit. The
        // replacements put Russian unit names where Qt gives English ones.
        return locale.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat)
            .replace(QLatin1String("bytes"), QStringLiteral("байт"))
            .replace(QLatin1String("KB"), QStringLiteral("КБ"))
            .replace(QLatin1String("MB"), QStringLiteral("МБ"))
            .replace(QLatin1String("GB"), QStringLiteral("ГБ"))
            .replace(QLatin1String("TB"), QStringLiteral("ТБ"));
    }
};

// A file dialog of Qt's own, with the list's sizes and dates in the host's locale.
QString runFileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                      QString* selectedFilter, QFileDialog::Options options, QFileDialog::FileMode mode,
                      QFileDialog::AcceptMode accept)
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setOptions(options);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // Preselects the caller's filter; after acceptance the same string carries back the one the
    // user left selected.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    // Must follow setOptions, which replaces the whole option set and would drop the non-native
    // option set in there.
    hostSetUpFileDialog(&dialog);
    // On cancel the caller's selectedFilter keeps its old value.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

} // namespace

// The parent owns the new model; with a null parent the caller must delete it.
QAbstractProxyModel* hostLocaleFileColumns(QObject* parent)
{
    return new HostLocaleFileColumns(parent);
}

void hostSetUpFileDialog(QFileDialog* dialog)
{
    // The proxy model and the child widgets looked up below exist only in Qt's own dialog. The
    // widgets are found by Qt's internal object names, so each lookup may give null and its
    // adjustment is then left out.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(hostLocaleFileColumns(dialog));
    // The name, size, type and date columns as wide as their texts; the places and
    // the folder's path whole.
    if (auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 0; column < files->header()->count(); ++column)
            files->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The widest entry plus a frame on both sides, room for a scroll bar and 4 spare pixels: an
    // entry of 120 with a frame of 1 and a bar of 16 gives 142.
    if (auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar")))
        places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->style()->pixelMetric(QStyle::PM_DefaultFrameWidth)
                                + places->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    if (auto* folder = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        // Measured as the path is drawn; a path too long for the screen is
        // elided by the host's window fitting.
        const auto fitPath = [folder] {
            QStyleOptionComboBox option;
            option.initFrom(folder);
            const bool icon = !folder->itemIcon(folder->currentIndex()).isNull();
            const QSize text(folder->fontMetrics().horizontalAdvance(folder->currentText())
                                 + (icon ? folder->iconSize().width() + 4 : 0),
                             folder->fontMetrics().height());
            // The style adds its own frame and arrow to the bare text size.
            folder->setMinimumWidth(
                folder->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, folder).width());
        };
        fitPath();
        // The combo box is the connection's context, so the captured pointer is not used after the
        // box is destroyed.
        QObject::connect(dialog, &QFileDialog::directoryEntered, folder, fitPath);
    }
}

void hostSetDocumentFolder(const QString& folder)
{
    documentFolder() = folder;
}

// Tells where a dialog would start without opening it. For a folder request pass the caption as
// the filter, since hostGetExistingDirectory uses the caption as its key.
QString hostFileDialogFolder(HostFileAnswers::Kind kind, const QString& dir, const QString& filter)
{
    return startIn(kind, dir, filter);
}

HostFileAnswers& HostFileAnswers::instance()
{
    static HostFileAnswers answers;
    return answers;
}

void HostFileAnswers::push(const QString& path)
{
    m_answers.push_back(path);
}

// Texts kept past the call are copied: a module's string literals go away
// with the module.
void HostFileAnswers::noteRequest(const Request& r)
{
    auto own = [](const QString& s) { return QString(s.constData(), s.size()); };
    m_requests.push_back(Request{r.kind, own(r.caption), own(r.dir), own(r.filter), r.options});
}

// An empty queue gives an empty path, which reads like a cancelled dialog.
QString HostFileAnswers::take()
{
    if (m_answers.empty())
        return QString();
    QString path = m_answers.front();
    m_answers.pop_front();
    return path;
}

// Without a provider the answer is false and the real dialog shows.
bool HostFileAnswers::fromProvider(const Request& request, QString* path) const
{
    return m_provider && m_provider(request, path);
}

QString hostGetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter, QString* selectedFilter, QFileDialog::Options options)
{
    QString path;
    if (scripted({HostFileAnswers::Kind::Open, caption, dir, filter, options}, &path))
        return path;
    HostDialogDriver::instance().watch();
    const auto kind = HostFileAnswers::Kind::Open;
    // The same kind and filter must be used to find the start folder and to remember the choice,
    // or the next dialog would not find it.
    return remembered(kind, filter,
                      runFileDialog(parent, caption, startIn(kind, dir, filter), filter, selectedFilter, options,
                                    QFileDialog::ExistingFile, QFileDialog::AcceptOpen));
}

QString hostGetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter, QString* selectedFilter, QFileDialog::Options options)
{
    QString path;
    if (scripted({HostFileAnswers::Kind::Save, caption, dir, filter, options}, &path))
        return path;
    HostDialogDriver::instance().watch();
    const auto kind = HostFileAnswers::Kind::Save;
    // AnyFile lets the user type the name of a file that does not exist yet.
    return remembered(kind, filter,
                      runFileDialog(parent, caption, startIn(kind, dir, filter), filter, selectedFilter, options,
                                    QFileDialog::AnyFile, QFileDialog::AcceptSave));
}

QString hostGetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                 QFileDialog::Options options)
{
    QString path;
    if (scripted({HostFileAnswers::Kind::Directory, caption, dir, QString(), options}, &path))
        return path;
    HostDialogDriver::instance().watch();
    const auto kind = HostFileAnswers::Kind::Directory;
    // A folder request has no filter, so its caption takes that place in the key: requests with
    // different captions remember different folders.
    return remembered(kind, caption,
                      runFileDialog(parent, caption, startIn(kind, dir, caption), QString(), nullptr, options,
                                    QFileDialog::Directory, QFileDialog::AcceptOpen));
}
