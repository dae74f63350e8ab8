#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <future>
#include <memory>

class QFile;
struct evp_md_ctx_st;

// Drawing files in the project's temporary folder.

// Writes the bytes whole (a temporary file renamed into place); says so on the
// command line, with the system's reason, when the file cannot be written.
bool writeDrawingFile(const QString& path, const QByteArray& bytes);

// The whole file, or false after saying why on the command line.
bool readDrawingFile(const QString& path, QByteArray* bytes);

// How many numbered copies of a replaced working drawing are kept.
constexpr int kKeptDrawingCopies = 5;

// Called before a position's working drawing is replaced: a file at the path
// that holds anything other than the replacement (null: not known yet, so any
// content counts) is kept beside it as the next numbered copy
// ("positionID1.3.dwg"), the oldest beyond the last five removed, and the
// command line says so. False when it had to be kept and could not be: the
// path must then not be overwritten. `keptAs` gets the copy's path (empty when
// none was needed).
bool keepReplacedDrawing(const QString& path, const QByteArray* replacement = nullptr, QString* keptAs = nullptr);

// The path the next numbered copy of the working drawing takes.
QString nextDrawingCopyPath(const QString& path);

// What the working drawing held when it was last stored in the database or
// taken from it, as a digest, in a hidden file beside it: a working file whose
// bytes no longer give that digest holds edits the database does not have.
// Empty when nothing is recorded.
QString drawingDigest(const QByteArray& bytes);

// drawingDigest taken of bytes given a piece at a time.
class DrawingDigester
{
public:
    DrawingDigester();
    void add(const char* data, std::size_t size);
    void add(const QByteArray& piece) { add(piece.constData(), std::size_t(piece.size())); }
    // Lower-case hex, as the server's encode(sha256(...), 'hex') gives it; empty after a failure.
    QString hex();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> m_context;
    bool m_ok = false;
};

// Whether the open file holds exactly the bytes, read a piece at a time from
// where it stands.
bool fileHoldsBytes(QFile& file, const QByteArray& bytes);

// The digest of a drawing file as drawingDigest takes it of its bytes, read a
// piece at a time; empty when the file cannot be read.
QString drawingFileDigest(const QString& path);

// drawingFileDigest taken on a thread of its own from the start while the
// caller goes on (opening the drawing).
class DrawingFileDigest
{
public:
    explicit DrawingFileDigest(const QString& path);
    QString result();

private:
    std::future<QString> m_result;
};
QString recordedDrawingDigest(const QString& path);
// `fileHoldsIt`: the file at the path holds the bytes of the digest now, so
// that the record also keeps the file's size, time and inode as it stands.
void recordDrawingDigest(const QString& path, const QString& digest, bool fileHoldsIt = false);

// The recorded digest when the file holds it still: the record was made while
// the file held those bytes, and the file has not been written or replaced
// since (its size, modification time and inode are those recorded). Empty
// otherwise: only reading the file tells.
QString unchangedDrawingFileDigest(const QString& path);

// The file's size, modification time in nanoseconds and inode, as one text;
// empty when the file cannot be seen.
QString drawingFileStamp(const QString& path);

// Replaces a position's working drawing with the bytes: never a file another
// host holds open for writing (said on the command line), the file replaced
// kept as a numbered copy (`keptAs`), and the bytes recorded as what the
// database holds (its `digest` when the caller has it already). False after
// saying why.
bool replaceWorkingDrawing(const QString& path, const QByteArray& bytes, QString* keptAs = nullptr,
                           const QString& digest = QString());

// The scratch files an interrupted save of the drawing at `path` left beside
// it ("<file>.body.XXXXXX": a host killed while it wrote the drawing) are
// removed, each said on the command line; a file that cannot be removed is
// named too. Called only while no save of that file can run: this host
// writes it alone (its own copy, or a file no other host holds) and is not
// saving it now.
void removeInterruptedSavePieces(const QString& path);
