#include "hostqt/iconlibrary.h"

#include <QFileInfo>
#include <QMap>
#include <QResource>

struct HostIconLibrary
{
    QString root;  // where the bundle is mapped in the resource tree
};

namespace {

bool g_missing = false;

QMap<QString, HostIconLibrary*>& loadedLibraries()
{
    static QMap<QString, HostIconLibrary*> libraries;
    return libraries;
}

} // namespace

HostIconLibrary* loadIconLibrary(const QString& path)
{
    if (g_missing)
        return nullptr;
    const QString key = QFileInfo(path).absoluteFilePath();
    QMap<QString, HostIconLibrary*>& loaded = loadedLibraries();
    if (HostIconLibrary* library = loaded.value(key))
        return library;
    // Each bundle gets its own branch of the resource tree, so that two
    // modules' libraries cannot shadow each other's pictures.
    const QString root = QStringLiteral("/hosticonlibrary/%1").arg(loaded.size());
    if (!QFileInfo(key).isFile() || !QResource::registerResource(key, root))
        return nullptr;
    auto* library = new HostIconLibrary{root};  // stays loaded, as a library would
    loaded.insert(key, library);
    return library;
}

QPixmap icon(HostIconLibrary* library, const QString& name)
{
    if (!library || name.isEmpty())
        return QPixmap();
    return QPixmap(QStringLiteral(":%1/%2.png").arg(library->root, name));
}

QPixmap icon(HostIconLibrary* library, int id)
{
    return icon(library, QString::number(id));
}

void setIconLibrariesMissing(bool missing)
{
    g_missing = missing;
}
