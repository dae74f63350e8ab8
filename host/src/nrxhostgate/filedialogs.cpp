#include "hostfiledialogs.h"

#include "hostdialogdriver.h"

namespace {

// A queued answer or the provider's; false when the real dialog must show.
bool scripted(const HostFileAnswers::Request& request, QString* path)
{
    HostFileAnswers& answers = HostFileAnswers::instance();
    answers.noteRequest(request);
    if (answers.hasAnswer()) {
        *path = answers.take();
        return true;
    }
    return answers.fromProvider(request, path);
}

} // namespace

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

QString HostFileAnswers::take()
{
    if (m_answers.empty())
        return QString();
    QString path = m_answers.front();
    m_answers.pop_front();
    return path;
}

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
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter, options);
}

QString hostGetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter, QString* selectedFilter, QFileDialog::Options options)
{
    QString path;
    if (scripted({HostFileAnswers::Kind::Save, caption, dir, filter, options}, &path))
        return path;
    HostDialogDriver::instance().watch();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter, options);
}

QString hostGetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                 QFileDialog::Options options)
{
    QString path;
    if (scripted({HostFileAnswers::Kind::Directory, caption, dir, QString(), options}, &path))
        return path;
    HostDialogDriver::instance().watch();
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}
