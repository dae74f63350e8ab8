#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

class Position;
class QAction;
class QGridLayout;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class StoredProfileRecord;

// The table of the profiles stored for one position, one row each: rename in
// place (saved at once), delete after a question and draw the line through the
// context menu. The deformation and the temperature profile lists differ only in
// the kind of profile they hold, which the subclasses supply.
class StoredProfileListWidget : public QWidget
{
    Q_OBJECT

public:
    ~StoredProfileListWidget() override;

    // Re-reads the position record and refills the table.
    void setPosition(int positionId);
    // Refills the table from the position record already held.
    void reloadProfiles();
    virtual void adjustColumns();

    QTableView* table() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }
    QAction* deleteAction() const { return m_deleteAction; }
    QAction* drawAction() const { return m_drawAction; }
    int positionId() const { return m_positionId; }

signals:
    void DeleteRequested();
    void NameChanged(int row, QString name);

public slots:
    void deleteCurrentProfile();
    void drawCurrentProfile();

protected:
    StoredProfileListWidget(const QString& formName, const QSize& size, const QString& title, QWidget* parent);
    // Builds the position record and the table; the subclass constructor calls it
    // once its own members are set, since it runs the hooks below.
    void start();

    // One stored profile as the table shows it; pointer holds the profile under
    // its registered meta type.
    struct ProfileRow
    {
        QString name;
        int id = -1;
        QVariant pointer;
        QStringList elements;
    };
    virtual QVector<ProfileRow> profileRows(const Position& position) const = 0;
    // The profile the pointer holds, null when it holds none of this list's kind.
    virtual StoredProfileRecord* profileIn(const QVariant& pointer) const = 0;
    // What a failed rename does to the item and the profile.
    virtual void renameFailed(QStandardItem* item, const QVariant& pointer, const QString& oldName,
                              const QString& error) = 0;

    virtual QStringList headerLabels() const;
    virtual QList<QStandardItem*> makeRow(const ProfileRow& profile) const;
    QStandardItem* makeNameItem(const ProfileRow& profile) const;
    QStandardItem* makeElementsItem(const ProfileRow& profile) const;

    // The rows of the profiles, in their order.
    template <class Profile>
    static QVector<ProfileRow> rowsOf(const QList<Profile*>& profiles)
    {
        QVector<ProfileRow> rows;
        for (Profile* profile : profiles) {
            ProfileRow row;
            row.name = profile->name;
            row.id = profile->profile_id;
            row.pointer = QVariant::fromValue(profile);
            row.elements = profile->elementNames();
            rows << row;
        }
        return rows;
    }

private slots:
    void onItemChanged(QStandardItem* item);
    void showContextMenu(const QPoint& at);

private:
    bool holdsProfile(const QVariant& pointer) const { return profileIn(pointer) != nullptr; }
    QVariant profileOfCurrentRow() const;

    QGridLayout* m_layout = nullptr;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
    int m_positionId = -1;
    Position* m_position = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_drawAction = nullptr;
};

// The T* a variant holds, also after conversion; null when it holds none.
template <class T>
T* pointerFromVariant(const QVariant& value)
{
    const int type = qMetaTypeId<T*>();
    if (!value.isValid())
        return nullptr;
    if (value.userType() == type)
        return value.value<T*>();
    QVariant copy = value;
    return copy.convert(type) ? copy.value<T*>() : nullptr;
}
