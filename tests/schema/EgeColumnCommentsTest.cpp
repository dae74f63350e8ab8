#include "support/TestDatabase.h"

#include <QMap>

// The EGE edit form and the catalogue CSV are built from the column comments
// of geology_ege_catalog: "group|[*]caption|key:label;key:label".
namespace {

struct ParsedComment {
    QString group, caption;
    bool required = false;
    QMap<QString, QString> options;
    bool wellFormed = true; // every option piece gave exactly a key and a label
};

ParsedComment parse(const QString& comment)
{
    ParsedComment out;
    const QStringList parts = comment.split('|');
    if (parts.size() < 2)
        return out;
    out.group = parts[0].trimmed();
    out.caption = parts[1].trimmed();
    if (out.caption.startsWith('*')) {
        out.required = true;
        out.caption = out.caption.mid(1).trimmed();
    }
    if (parts.size() > 2) {
        for (const QString& piece : parts[2].split(';', Qt::SkipEmptyParts)) {
            const QStringList kv = piece.split(':', Qt::SkipEmptyParts);
            if (kv.size() == 2 && !kv[0].trimmed().isEmpty() && !kv[1].trimmed().isEmpty())
                out.options[kv[0].trimmed()] = kv[1].trimmed();
            else
                out.wellFormed = false;
        }
    }
    out.wellFormed = out.wellFormed && parts.size() <= 3;
    return out;
}

} // namespace

TEST(EgeColumnComments, EveryFieldHasAGroupACaptionAndSoundOptions)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // The statement the edit form reads its fields with.
    const QStringList rows = db.rows(
        "SELECT     a.attname AS column_name,     pg_catalog.format_type(a.atttypid, a.atttypmod) AS data_type,     "
        "pg_catalog.col_description(a.attrelid, a.attnum) AS comment,     a.attnotnull AS is_not_null FROM "
        "pg_catalog.pg_attribute a WHERE a.attrelid = 'geology_ege_catalog'::regclass   AND a.attnum > 0   AND NOT "
        "a.attisdropped   AND pg_catalog.col_description(a.attrelid, a.attnum) IS NOT NULL ORDER BY a.attnum");

    QStringList names;
    QMap<QString, ParsedComment> fields;
    for (const QString& row : rows) {
        // A comment holds no '|' beyond its three parts, so the row splits cleanly.
        const QStringList cols = row.split('|');
        ASSERT_GE(cols.size(), 4) << row.toStdString();
        const QString name = cols.first();
        const QString comment = cols.mid(2, cols.size() - 3).join('|');
        const ParsedComment c = parse(comment);
        names << name;
        fields[name] = c;
        EXPECT_FALSE(c.group.isEmpty()) << name.toStdString();
        EXPECT_FALSE(c.caption.isEmpty()) << name.toStdString();
        EXPECT_TRUE(c.wellFormed) << name.toStdString();
        // Tabs are titled by the word after the group's sort number.
        EXPECT_GT(c.group.indexOf(' '), 0) << name.toStdString();
    }

    // Every column but the two ids is a field of the form and of the CSV, in table order.
    EXPECT_EQ(names, QStringList({"code", "name", "description", "hatch_pattern_name", "hatch_scale", "color_hex", "rho",
                                  "rho_s", "rho_d", "e_void", "n_porosity", "w_tot", "sr", "w_l", "w_p", "ip", "il",
                                  "e_mod", "c_coh", "phi", "t_bf", "lambda_th", "lambda_f", "c_th_vol", "c_f_vol",
                                  "q_ph", "salinization_type", "d_sal", "i_tot", "i_i", "raf_exp", "r_c_exp",
                                  "soil_type_sp25", "sand_granularity"}));
    for (const QString& name : names)
        EXPECT_EQ(fields[name].required, name == "code" || name == "name") << name.toStdString();

    // A new entry preselects the salinity "NON_SALINE", so that option must exist.
    EXPECT_TRUE(fields["salinization_type"].options.contains("NON_SALINE"));
    EXPECT_FALSE(fields["soil_type_sp25"].options.isEmpty());
    EXPECT_FALSE(fields["sand_granularity"].options.isEmpty());
    EXPECT_TRUE(fields["rho"].options.isEmpty());
    // The two kinds of field the form treats specially by their type.
    EXPECT_EQ(db.scalar("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                        "'geology_ege_catalog'::regclass AND attname = 'description'"),
              "text");
    EXPECT_EQ(db.scalar("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                        "'geology_ege_catalog'::regclass AND attname = 'hatch_scale'"),
              "double precision");
}
