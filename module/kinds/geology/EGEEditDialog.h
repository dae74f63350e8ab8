#pragma once

#include "core/LoadedRow.h"
#include "kinds/geology/EGEColumns.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QVariant>

class QLabel;
class QPushButton;
class QTabWidget;
class QValidator;

// Creates or edits one entry of the EGE catalogue. Its fields come from the
// commented columns of geology_ege_catalog, one tab per comment group.
class EGEEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EGEEditDialog(QWidget* parent = nullptr);
    ~EGEEditDialog() override;

    void prepareNewEntry();
    void loadEntry(int egeId);
    int entryId() const { return m_entryId; }

    void onSaveClicked();
    bool validateFields();
    bool isCodeUnique(const QString& code) const;
    bool saveEntry();

    QVariant fieldValue(const QString& column) const;
    void setFieldValue(const QString& column, const QVariant& value);
    QWidget* field(const QString& column) const { return m_fields.value(column); }
    const QList<EGEColumnInfo>& columns() const { return m_columns; }
    QTabWidget* tabs() const { return m_tabs; }
    QColor currentColor() const { return m_color; }

    void updateHatchPreview();
    void updateColorButton();
    void pickColor();

    static QString tabTitle(const QString& group);

private:
    void buildForm();
    QWidget* makeField(const EGEColumnInfo& column, QWidget* parent);
    QValidator* numberValidator();
    // The text a number field writes: the stored text while the field shows
    // it as loaded, else the number typed, read as a file's number is; false
    // (with "Неверное числовое значение: …") for a text with no number.
    bool numberText(const QString& column, const QString& text, QString* out);
    // The entry's columns (quoted) and the values the fields give them (NULL
    // for an empty one); false when a number field is refused.
    bool entryValues(QStringList* names, QVector<QVariant>* values);
    // The same values as statement literals.
    QStringList entryLiterals();

    struct StoredNumber
    {
        QString shown;  // the field's text as loaded
        QString text;   // the stored value as the server gave it
        double value = 0;
    };

    QList<EGEColumnInfo> m_columns;
    QMap<QString, QWidget*> m_fields;
    QMap<QString, StoredNumber> m_storedNumbers;
    // An edited entry writes only the fields the user changed (no colour stays none).
    LoadedRow m_loaded;
    int m_entryId = -1;
    QColor m_color = Qt::white;
    QLabel* m_preview = nullptr;
    QList<QValidator*> m_validators;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
