#pragma once

#include <QString>
#include <QVector>

// A date field of one of the module's forms, as its .ui file gives it.
struct FormDateField
{
    QString form;
    QString name;
    QString widgetClass;
    QString displayFormat;  // empty: the locale's
};

// Every QDateEdit and QDateTimeEdit of the module's .ui files: a form's new
// date field is walked without being named.
QVector<FormDateField> formDateFields();
