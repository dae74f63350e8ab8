#pragma once

// File dialogs of the host. The module calls these instead of the
// QFileDialog statics so that scripts and tests can answer them: a queued
// answer (HostFileAnswers: tests, or "@file" lines of a script) is used when
// present; otherwise the real QFileDialog is shown. An empty answer cancels.
// A real dialog starts where the caller says when that is an absolute path;
// otherwise (nothing, or a bare file name) in the folder the last file of the
// same kind (the same filter; for folders, the same caption) was chosen from,
// else in the document folder the module set (its project's), else in the
// user's documents.

#include <QFileDialog>
#include <QString>

#include <deque>
#include <functional>

QString hostGetOpenFileName(QWidget* parent = nullptr, const QString& caption = QString(),
                            const QString& dir = QString(), const QString& filter = QString(),
                            QString* selectedFilter = nullptr, QFileDialog::Options options = {});
QString hostGetSaveFileName(QWidget* parent = nullptr, const QString& caption = QString(),
                            const QString& dir = QString(), const QString& filter = QString(),
                            QString* selectedFilter = nullptr, QFileDialog::Options options = {});
QString hostGetExistingDirectory(QWidget* parent = nullptr, const QString& caption = QString(),
                                 const QString& dir = QString(),
                                 QFileDialog::Options options = QFileDialog::ShowDirsOnly);

class HostFileAnswers {
public:
    enum class Kind { Open, Save, Directory };
    struct Request {
        Kind kind;
        QString caption;
        QString dir;
        QString filter;
        QFileDialog::Options options;
    };

    static HostFileAnswers& instance();

    void push(const QString& path);  // an empty path cancels
    void pushCancel() { push(QString()); }
    bool hasAnswer() const { return !m_answers.empty(); }
    QString take();
    void clear() { m_answers.clear(); }

    // Asked when no answer is queued (the script runner reads its next line
    // here). Returns false to let the real dialog show.
    using Provider = std::function<bool(const Request& request, QString* path)>;
    void setProvider(Provider provider) { m_provider = std::move(provider); }
    bool fromProvider(const Request& request, QString* path) const;

    // Every request made, in order (for assertions).
    const std::deque<Request>& requests() const { return m_requests; }
    void noteRequest(const Request& r);
    void clearRequests() { m_requests.clear(); }

private:
    std::deque<QString> m_answers;
    std::deque<Request> m_requests;
    Provider m_provider;
};

// The folder a module's documents belong in (its project's folder); empty: none.
void hostSetDocumentFolder(const QString& folder);
// Where a real dialog of that kind would start for the caller's dir and filter.
QString hostFileDialogFolder(HostFileAnswers::Kind kind, const QString& dir, const QString& filter);
