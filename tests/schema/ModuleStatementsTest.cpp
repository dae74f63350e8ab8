/*
 * Sends SQL statements to a project database and compares the rows that come back, as text, with
 * literal expectations. Each test makes its own TestDatabase, wraps it in a StatementRunner and
 * calls buildProjectFixture, so no C++ state passes from one test to another. Inside a test the
 * order matters: a statement can store the id it returns under a name, and later statements and
 * expectations use that id as a {name} placeholder, on rows that earlier statements have already
 * changed. A result row is one string with its columns joined by '|', and a null column is empty
 * in it.
 */
#include "StatementRunner.h"

// The module's own statements, as its subsystems send them, against a fresh
// project database: each must run and read back what it wrote.

TEST(ModuleStatements, ProjectHierarchyAndPositions)
{
    // The guard stands before the TestDatabase is constructed; keep it first in every test. The
    // runner is declared after the database it works on, so it is also destroyed before it.
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    // The fixture supplies the names that are used below without being captured here: project,
    // object, subobject, position, position2, cycle1, cycle2, device, performer, and one element
    // for each of dm, ts, rp, tss, tsg, ggs and igs. Renaming one of them in the fixture breaks
    // the placeholders in all the tests.
    buildProjectFixture(run);

    EXPECT_EQ(run.run("select count(project_id) from projects"), QStringList({"1"}));
    // The project id is written out instead of being taken from {project}, so this line is tied to
    // the literal id of the fixture's project.
    EXPECT_EQ(run.run("SELECT project_id, name, owner, location, code FROM projects;"),
              QStringList({"1733990400|Проект|Заказчик|Якутск|P-1"}));
    // The new name matters further down: the query that reads the four names of a position expects
    // 'Новый' and not the fixture's 'Проект'.
    run.run("UPDATE projects SET (name, owner, location, code) = ('Новый','Владелец','Место','P-2') WHERE project_id = {project}");
    EXPECT_EQ(run.run("SELECT enabled FROM audit_settings;"), QStringList({"t"}));

    // New rows go after the existing ones; the explicit max + 1 of the element import agrees.
    EXPECT_EQ(run.run("SELECT position_id,subobject_id,position,appearence FROM positions WHERE subobject_id={subobject}  "
                      "ORDER BY appearence"),
              QStringList({run.expand("{position}|{subobject}|Новая позиция|1"),
                           run.expand("{position2}|{subobject}|Позиция 2|2")}));
    // The statement gives no appearence, so the database has to assign it. The id is the first
    // returned column, and that is the one stored as {object2}; the appearence returned after it
    // is checked by the next query.
    run.run("INSERT INTO objects(project_id,object) VALUES ({project},'Второй объект') RETURNING object_id,appearence ",
            "object2");
    EXPECT_EQ(run.run("SELECT appearence FROM objects WHERE object_id = {object2}"), QStringList({"2"}));
    // Two updates swap the order of the objects. After the first one both rows hold 2, and only
    // the second sets {object2} to 1, so a unique constraint on appearence that is checked at once
    // would make this exchange fail.
    run.run("UPDATE objects SET appearence=2 WHERE object_id={object}");
    run.run("UPDATE objects SET appearence=1 WHERE object_id={object2}");
    run.run("UPDATE positions SET position='Позиция 1' WHERE position_id={position}");
    // Only the subobject's parent changes. Its positions are not touched, yet they now belong to
    // {object2}, because the hierarchy is found by joining upwards; the next two reads rely on
    // this.
    run.run("UPDATE subobjects SET object_id={object2} WHERE subobject_id={subobject}");

    run.run("update positions set (subobject_id, position, position_type) = ({subobject}, 'Позиция 1', 1) where  position_id = {position}");
    // The joins are left joins, but the condition on position_id drops the rows without a
    // position, so exactly one full path remains. It must name {object2}, the new parent, and the
    // position_type of 1 written just above.
    EXPECT_EQ(run.run("select project_id,object_id, subobject_id, position_id,position,position_type from projects  "
                      "left join objects using (project_id) left join subobjects using (object_id)  "
                      "left join positions using (subobject_id)   where position_id = {position}"),
              QStringList({run.expand("{project}|{object2}|{subobject}|{position}|Позиция 1|1")}));
    EXPECT_EQ(run.run("SELECT name,object,subobject,position FROM projects LEFT JOIN objects USING (project_id) "
                      "LEFT JOIN subobjects USING (object_id) LEFT JOIN positions USING (subobject_id) WHERE position_id={position}"),
              QStringList({"Новый|Второй объект|Новый подобъект|Позиция 1"}));
    // Looks a position up by its name alone. Position names are not limited to one subobject here,
    // so the single result depends on 'Позиция 2' occurring once in the database.
    EXPECT_EQ(run.run("select position_id from positions where position='Позиция 2'"), QStringList({run.id("position2")}));

    // Unset measures go in as 'inf' and norm_id as '-1'.
    run.run("insert into positions_attributes (position_id, temperature_deep_min,temperature_deep_max,temperature_h,"
            "relativediff,averagediff,roll,constr_height,norm_id,temperature_bf,base_depth)values ('{position}','inf',"
            "'10.000000','-1.500000','0.002000','inf','inf','12.000000','-1','-0.200000','inf') returning attr_id",
            "attr");
    // Replaces two of the unset values: temperature_deep_min goes from inf to 1 and averagediff
    // from inf to 10. The roll and base_depth stay inf, so the read below sees both kinds of value
    // in one row.
    run.run("update positions_attributes set (position_id, temperature_deep_min,temperature_deep_max,temperature_h,"
            "relativediff,averagediff,roll,constr_height,norm_id,temperature_bf,base_depth) =('{position}','1.000000',"
            "'10.000000','-1.500000','0.002000','10.000000','inf','12.000000','-1','-0.200000','inf') where attr_id={attr}");
    // The text that comes back differs from the text sent: 'inf' returns as Infinity, and trailing
    // zeros are gone, so -1.500000 reads -1.5 and 0.002000 reads 0.002. Code that parses these
    // columns has to accept the spelling Infinity.
    EXPECT_EQ(run.run("select attr_id, position_id, temperature_deep_min,temperature_deep_max, temperature_h, relativediff, "
                      "averagediff, roll, constr_height, norm_id,temperature_bf,base_depth from positions_attributes "
                      "where position_id = {position}"),
              QStringList({run.expand("{attr}|{position}|1|10|-1.5|0.002|10|Infinity|12|-1|-0.2|Infinity")}));
    // The table of norms is empty in a new database, so this checks only that the statement and
    // its column names are valid. It also shows that the norm_id of -1 stored above points to no
    // row, which the database must accept.
    EXPECT_EQ(run.run("SELECT norm_id, code, description, relativediff, averagediff, roll FROM norm_sp22_13330").size(), 0);

    // The stored drawing of a position.
    run.runParams("insert into positions_files (position_id, content) values ($1::integer,$2::bytea) returning file_id",
                  {run.id("position").toUtf8(), QByteArray("\x00\x01dwg", 5)}, 1, "file");
    // The row is chosen by position_id and not by file_id, so the statement replaces the content
    // of whatever the position has stored. The trailing 1 is the zero-based index of the bytea
    // parameter, here $2; the calls with three parameters pass 2 for $3.
    run.runParams("update positions_files set content = $2::bytea  where position_id=$1::integer",
                  {run.id("position").toUtf8(), QByteArray("AC1032")}, 1);
    EXPECT_EQ(run.run("SELECT position_id,file_id FROM positions LEFT JOIN positions_files USING (position_id) "
                      "WHERE position_id={position}"),
              QStringList({run.expand("{position}|{file}")}));
    // runParams returns just the first column of the row, so the position name selected after the
    // content does not appear. The bytea comes back in hex form: 41 43 31 30 33 32 are the bytes
    // of "AC1032", which proves that the update replaced the first content.
    EXPECT_EQ(run.runParams("select content,position from positions_files left join positions using(position_id)  "
                            "where position_id=$1::integer",
                            {run.id("position").toUtf8()}),
              "\\x414331303332");

    // Statistics of a position and the explorer's counts.
    EXPECT_EQ(run.run("select * from pg_tables where tablename='positions_stat'").size(), 1);
    run.run("insert into positions_stat (position_id,base_cycle_id,current_cycle_id,content) values "
            "({position},{cycle1},{cycle2},'<stat/>')");
    // The insert above returned no id, so the row is found again by its position and its pair of
    // cycles. The id captured as {stat} is what the following update uses; the pair therefore has
    // to identify one row.
    run.run("select stat_id from positions_stat where position_id={position} and base_cycle_id={cycle1} and "
            "current_cycle_id={cycle2} ",
            "stat");
    run.run("update positions_stat set (position_id,base_cycle_id,current_cycle_id, created_at,content) = "
            "({position},{cycle1},{cycle2},NOW(),'<stat v=\"2\"/>') where stat_id={stat}");
    // The fixture places one element of each of the seven families in this position, and nothing
    // has added a profile or a contour yet, hence seven ones and three zeros. A new element in the
    // fixture changes this row.
    EXPECT_EQ(run.run("select dm_count,rp_count,ts_count,tss_count,tsg_count,ggs_count,igs_count,def_prof_count,"
                      "term_prof_count, contour_count from positions_counts where position_id={position}"),
              QStringList({"1|1|1|1|1|1|1|0|0|0"}));
    // Both positions of the fixture are listed, one row each, so the explorer can look up counts
    // for either of them.
    EXPECT_EQ(run.run("select * from positions_counts").size(), 2);

    // The question before a position is deleted.
    EXPECT_EQ(run.run("select (select count(element_id) from dm_elements where position_id={position}) as dm_count,"
                      "(select count(element_id) from ts_elements where position_id = {position}) as ts_count, "
                      "(select count(element_id) from rp_elements where position_id = {position}) as rp_count, "
                      "(select count(element_id) from ggs_elements where position_id = {position}) as ggs_count, "
                      "(select count(element_id) from tss_elements where position_id = {position}) as tss_count, "
                      "(select count(element_id) from tsg_elements where position_id = {position}) as tsg_count"),
              QStringList({"1|1|1|1|1|1"}));

    // Named coordinate systems.
    run.run("insert into ucs_data (ucs_name, ucs_data) values ('МСК','0;0;0;1;0;0') returning ucs_id", "ucs");
    run.run("update ucs_data set (ucs_name,ucs_data)=('МСК-1','1;1;0;1;0;0') where ucs_id={ucs}");
    // The coordinate system is kept as one text with ';' inside it, and it has to come back
    // unchanged. The new name and the new data were written by one update, so both are checked in
    // one row.
    EXPECT_EQ(run.run("select ucs_id,ucs_name,ucs_data from ucs_data order by ucs_name"),
              QStringList({run.expand("{ucs}|МСК-1|1;1;0;1;0;0")}));
    run.run("delete from ucs_data where ucs_id={ucs}");
}

// The steps build on one another: the mark and the wells are rewritten first, then the rp element
// is deleted, and the later counts and lists expect that state. Moving a block therefore changes
// the expected names, coordinates and the number of elements in use.
TEST(ModuleStatements, ElementsAndTheirSynchronisation)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);

    // The last column, props, contains a '|' of its own, so this row has more pieces than columns
    // when it is split. The comparison uses the whole string for that reason. The left join keeps
    // an element that has no row in dm_dynprops.
    EXPECT_EQ(run.run("select element_id, type_id, element_name, state_id, position_id, x, y,z, h,block_rotation,"
                      "marker_rotation,scale, props from dm_elements left join dm_dynprops using (element_id) "
                      "left join positions using(position_id) where position_id ={position}"),
              QStringList({run.expand("{dm}|dm|dm-1|exist|{position}|500100|6500200|101.5|0.5|0|0.25|1|"
                                      "Видимость1:Да|Угол1:0.0")}));
    // Unlike the dm query above, this one uses an inner join to tsg_dynprops, so an element
    // without a properties row would be missing from the result. The single row shows that the
    // fixture's element has one.
    EXPECT_EQ(run.run("select element_id, type_id, element_name, state_id, position_id, x, y,z, h, e,block_rotation,"
                      "marker_rotation,scale, props from tsg_elements  join tsg_dynprops using (element_id) "
                      "left join positions using(position_id) left join subobjects using(subobject_id) "
                      "left join objects using(object_id) where project_id ={project}")
                  .size(),
              1);
    // The colour comes from a scalar sub-select, so an element whose state has no row would still
    // be listed, with an empty ci. Here props holds two pairs joined by '|' and is followed by
    // more columns, so splitting the text at '|' would misplace position_id and what comes after
    // it.
    EXPECT_EQ(run.run("select element_id, element_name, state_id,(select colorindex from states where states.state_id = "
                      "tsg_elements.state_id) as ci,x, y, z, h, block_rotation, marker_rotation, scale, props, "
                      "position_id,e,catalog_id from tsg_elements left join tsg_dynprops using (element_id) "
                      "where element_id = {tsg}"),
              QStringList({run.expand("{tsg}|ТСГ-1|exist|5|500110|6500210|100|1.2|0|0|1|"
                                      "Заглубление X:0|Заглубление Y:5|{position}|8|-1")}));

    run.run("UPDATE dm_elements SET (type_id, element_name, x, y, block_rotation, marker_rotation,scale) = "
            "('dm_gl','ДМ-2',500101.000000000,6500201.000000000,0.100000000,0.200000000,1.000000000) WHERE element_id = {dm}");
    // props is replaced as a whole and not merged: the 'Видимость1:Да' pair that the fixture
    // stored is gone after this update, and only 'Угол1:0.2' is left. A caller that changes one
    // property has to send all of them.
    run.run("UPDATE dm_dynprops SET props = 'Угол1:0.2' WHERE element_id = {dm}");
    // Writes the same mark a second time with another set of columns. It overrides the type, name
    // and x and y sent by the drawing's update, but leaves block_rotation, marker_rotation and
    // scale alone, since they are not in its list.
    run.run("update dm_elements set(type_id, element_name, state_id, position_id , x, y, z, h) = "
            "('dm', 'ДМ-3', 'exist',{position}, 1.0000, 2.0000, 3.0000, 4.0000) where element_id = {dm}");
    // The depths are sent as quoted text and the coordinates as bare numbers; PostgreSQL converts
    // the quoted literals to the column type. The new type 'tt' and the name 'ТС-1' are what the
    // search over all families finds below.
    run.run("update ts_elements set (type_id, element_name, state_id, position_id, x, y, z, h,depth_proj,depth) = "
            "('tt','ТС-1','exist',{position},1.0000,2.0000,3.0000,0.5000,'12.0000','11.5000') where element_id={ts}");
    run.run("update tsg_elements set (type_id, element_name, state_id, position_id, x, y, z, h,e,catalog_id) = "
            "('tsg_g','ТСГ-2','exist',{position},1.0000,2.0000,3.0000,4.0000,5.0000,-1) where element_id={tsg}");
    run.run("UPDATE igs_elements SET z = 98.250 WHERE element_id = {igs};\n");
    // The second of the two updates must win: type dm instead of dm_gl and the name ДМ-3 instead
    // of ДМ-2. The four decimals sent are not kept, so 1.0000 reads back as 1.
    EXPECT_EQ(run.run("select type_id, element_name, state_id, position_id, x,y,z,h from dm_elements where element_id={dm}"),
              QStringList({run.expand("dm|ДМ-3|exist|{position}|1|2|3|4")}));
    EXPECT_EQ(run.run("select depth_proj, depth from ts_elements where element_id={ts}"), QStringList({"12|11.5"}));

    EXPECT_EQ(run.run("select element_id, element_name, x,y,z,state_id from ts_elements where position_id = {position}  "
                      "order by element_name"),
              QStringList({run.expand("{ts}|ТС-1|1|2|3|exist")}));
    // Searches a name in the seven element tables at once. The type_id in the result tells which
    // family the row belongs to, because an element_id alone does not say which table it came
    // from. The fixture's name 'ts-1' was changed above, so 'ТС-1' matches one row.
    EXPECT_EQ(run.run(" select element_id, type_id, element_name from(  select element_id, type_id, position_id, "
                      "element_name from dm_elements  union select element_id, type_id, position_id, element_name from "
                      "ts_elements  union  select element_id, type_id, position_id, element_name from tss_elements  "
                      "union  select element_id, type_id, position_id, element_name from rp_elements union  select "
                      "element_id, type_id, position_id, element_name from ggs_elements union  select element_id, "
                      "type_id, position_id, element_name from igs_elements union  select element_id, type_id, "
                      "position_id, element_name from tsg_elements ) as el_union where element_name = 'ТС-1'"),
              QStringList({run.expand("{ts}|tt|ТС-1")}));
    EXPECT_EQ(run.run("select element_id from rp_elements where position_id={position} and element_name='rp-1' ").size(), 1);

    // Synchronisation removes elements the drawing no longer holds.
    run.run("DELETE FROM rp_elements WHERE element_id in ({rp})");
    // The delete above names only rp_elements. The zero here requires the database itself to
    // remove the dependent row of rp_dynprops, so synchronisation needs no delete of its own for
    // it.
    EXPECT_EQ(run.run("select count(*) from rp_dynprops"), QStringList({"0"}));

    // States: create, recolour, the usage count before a delete.
    run.run("insert into states (state_id,note,colorindex) values ('damaged','Повреждена',1)");
    run.run("update states set (note,colorindex)=('Повреждена, требует ремонта',1) where state_id='damaged' ");
    // Changes the colour alone and must leave the note as it is, while the update before it sets
    // both. Nothing reads this state back; it is deleted after the usage count.
    run.run("update states set colorindex=2 where state_id='damaged'");
    // The union covers six families, without igs, and the rp element has just been deleted, so 6 -
    // 1 = 5. It has to be union all: a plain union would merge the equal 'exist' values into one
    // row and the count would be 1 for a state in use anywhere.
    EXPECT_EQ(run.run("select count(state_id) from (select state_id from  dm_elements where state_id = 'exist' union all "
                      "select state_id from  rp_elements where state_id = 'exist' union all select state_id from  "
                      "ggs_elements where state_id = 'exist' union all select state_id from  ts_elements where "
                      "state_id = 'exist' union all select state_id from  tss_elements where state_id = 'exist' union "
                      "all select state_id from  tsg_elements where state_id = 'exist') as allelements"),
              QStringList({"5"}));
    run.run("DELETE FROM states WHERE state_id='damaged'");
    // Only the default state is left once 'damaged' is deleted. Its colour 5 is the same value
    // that the tsg query above returned as ci.
    EXPECT_EQ(run.run("select state_id,note, colorindex from states"), QStringList({"exist|Существующий|5"}));

    // The element list page: elements with the cycles they were measured in and their files.
    run.run("INSERT INTO dm_meas (element_id,cycle_id,device_id,date,meas,performer_id) VALUES "
            "({dm},{cycle1},{device},'2024-01-15',101.2346,{performer}) RETURNING meas_dm_id");
    // Stores one photo for the mark, so that the list below has a file to count. The file type is
    // sent as text and cast to the filetype type in the statement; the last argument marks $3 as
    // the binary one.
    run.runParams("insert into dm_files (element_id , file_type, content) values ($1::integer, $2::filetype, $3::bytea) "
                  "returning file_id",
                  {run.id("dm").toUtf8(), "photo", QByteArray("\x89PNG", 4)}, 2);
    // Adds one column per file type to the element list. Every sub-select is grouped by element_id
    // and so gives at most one row per element; joining dm_files directly would multiply the rows
    // by the number of files. An element without such files gets null, which the outer query turns
    // into 0.
    const QString fileJoins =
        " left join(select count(file_id) as photoexist, element_id from  dm_files where file_type = 'photo' group by "
        "element_id) as PHOTO_SQ using (element_id)  left join(select count(file_id) as abrisexist, element_id from  "
        "dm_files where file_type = 'abris' group by element_id) as ABRIS_SQ using (element_id)  left join(select "
        "count(file_id) as geocolexist, element_id from dm_files where file_type = 'geocol' group by element_id) as "
        "GEOCOL_SQ using (element_id) ";
    // The inner query groups by element_id alone and still selects the other columns of the
    // element, which PostgreSQL allows only because element_id is the primary key. The cycle ids
    // are aggregated into one comma-separated text. This mark has one measurement and one photo,
    // so the row ends with {cycle1}|1|0|0.
    EXPECT_EQ(run.run("select element_id,element_name,type_id,state_id,position_id,x,y,z,h,mcycles , coalesce "
                      "(photoexist,0) as photoexist,  coalesce(abrisexist, 0) as abrisexist,  coalesce(geocolexist, 0) "
                      "as geocolexist  from  (select element_id, element_name, type_id, state_id, position_id, x, y, z, "
                      "h, STRING_AGG(cycle_id::varchar(255), ',') as mcycles  from dm_elements left join(select "
                      "meas_dm_id, element_id, cycle_id from dm_meas  order by date) as SQ using (element_id) group by "
                      "element_id) as CE  left join positions using (position_id)  left join subobjects using "
                      "(subobject_id)  left join objects using (object_id) left join projects using (project_id) " +
                      fileJoins + " where project_id = {project}  order by objects.appearence, subobjects.appearence, "
                                  "positions.appearence"),
              QStringList({run.expand("{dm}|ДМ-3|dm|exist|{position}|1|2|3|4|{cycle1}|1|0|0")}));
    // The igs family has no cycles to list, so the query selects null under the name mcycles. This
    // keeps the column in the same place as in the lists of measured families, and the same code
    // can read both.
    EXPECT_EQ(run.run("select element_id,element_name,type_id,state_id,position_id,x,y,z,h,null as mcycles  from  "
                      "igs_elements left join positions using (position_id)  left join subobjects using (subobject_id)  "
                      "left join objects using (object_id) left join projects using (project_id)   where position_id = "
                      "{position}  order by objects.appearence, subobjects.appearence, positions.appearence")
                  .size(),
              1);

    // Type names for the lists and imports.
    for (const char* t : {"dm_types", "ts_types", "tss_types", "rp_types", "ggs_types", "tsg_types", "igs_types"})
        EXPECT_FALSE(run.run(QStringLiteral("SELECT type_id,name FROM %1").arg(t)).isEmpty()) << t;

    // Deleting one element takes its dependent rows with it; the purge runs its own deletes first.
    for (const char* dep : {"dm_dynprops", "dm_files", "dm_inspection", "dm_meas"})
        run.run(QStringLiteral("delete from %1 where element_id = {dm}").arg(dep));
    // By now the loop above has removed the dependent rows by hand, in the order of the purge, so
    // this statement deletes a mark with nothing in those four tables.
    run.run("delete from dm_elements where element_id={dm}");
}

// The mark gets a measurement in both cycles and the other families only in {cycle1}. Several
// queries below depend on that difference, such as the search for the previous value and the pair
// of ids for the current and the base cycle.
TEST(ModuleStatements, MeasurementsOfEveryFamily)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);

    // The captured id has the same name as the table. That causes no clash, because only the form
    // in braces, {dm_meas}, is replaced, and the bare table name stays in the statement.
    run.run("INSERT INTO dm_meas (element_id,cycle_id,device_id,date,meas,performer_id) VALUES "
            "({dm},{cycle1},{device},'2024-01-15',101.2346,{performer}) RETURNING meas_dm_id",
            "dm_meas");
    run.run("UPDATE dm_meas SET (element_id,cycle_id,device_id,date,meas,performer_id) = "
            "({dm},{cycle1},{device},'2024-01-16',101.2300,{performer}) WHERE meas_dm_id={dm_meas}");
    // The measurement of the second cycle is the later one for the lookup below. Its id is
    // returned but not stored, as no later statement refers to it.
    run.run("INSERT INTO dm_meas (element_id,cycle_id,device_id,date,meas,performer_id) VALUES "
            "({dm},{cycle2},{device},'2024-02-15',101.2100,{performer}) RETURNING meas_dm_id");
    EXPECT_EQ(run.run("select element_id, cycle_id,device_id, date ,  meas, performer_id from dm_meas where meas_dm_id={dm_meas}"),
              QStringList({run.expand("{dm}|{cycle1}|{device}|2024-01-16|101.23|{performer}")}));
    // Finds the last value before a given cycle: it keeps cycles that end earlier, sorts them by
    // end date downwards and takes one. The comparison is strict, so {cycle2} itself is left out,
    // and its 101.21 is not returned; the result is 101.23 from {cycle1}.
    EXPECT_EQ(run.run("SELECT dm.meas, dm.meas_dm_id FROM dm_meas dm JOIN cycles c ON dm.cycle_id = c.cycle_id WHERE "
                      "dm.element_id = {dm} AND c.date_end < (SELECT date_end FROM cycles WHERE cycle_id = {cycle2}) AND "
                      "dm.meas IS NOT NULL ORDER BY c.date_end DESC LIMIT 1 "),
              QStringList({run.expand("101.23|{dm_meas}")}));
    EXPECT_EQ(run.run("SELECT meas_dm_id FROM dm_meas WHERE element_id ={dm} AND cycle_id = {cycle1}"),
              QStringList({run.id("dm_meas")}));
    // The output column is also called date, and PostgreSQL sorts by the output name, so the rows
    // are ordered by the formatted text. That gives the right order only because the format is
    // year, month, day; with 'dd.mm.yy' the days would be compared first.
    EXPECT_EQ(run.run("select cycle_id,TO_CHAR(date::date, 'yyyy-mm-dd') as date,meas from dm_meas where element_id={dm} "
                      "order by date,cycle_id"),
              QStringList({run.expand("{cycle1}|2024-01-16|101.23"), run.expand("{cycle2}|2024-02-15|101.21")}));
    // The number 1 in the order clause means the first selected column, cycle_id. The mark was
    // measured in two cycles, so there are two groups; a cycle without dm measurements would not
    // be listed at all.
    EXPECT_EQ(run.run("select  cycle_id, count(meas_dm_id) from dm_meas join dm_elements using (element_id) where "
                      "position_id={position} group by cycle_id order by 1")
                  .size(),
              2);

    // A whole series of readings is stored as one text, with pairs joined by '|'. Because that is
    // also the separator of result columns, the expected row below contains the complete constant
    // instead of separate values.
    const QString tsSeries = "0.50:-1.20|1.00:-1.35";
    run.run("INSERT INTO ts_meas (element_id,cycle_id,device_id,date,t_vozd,meas,performer_id) VALUES "
            "({ts},{cycle1},{device},'2024-02-01',-12.50,'" + tsSeries + "',{performer}) RETURNING meas_ts_id",
            "ts_meas");
    run.run("UPDATE ts_meas SET (element_id,cycle_id,device_id,date,t_vozd,meas,performer_id) = "
            "({ts},{cycle1},{device},'2024-02-01',-12.00,'" + tsSeries + "',{performer}) WHERE meas_ts_id={ts_meas}");
    EXPECT_EQ(run.run("select element_id, cycle_id, device_id, date, t_vozd, meas, performer_id from ts_meas where "
                      "meas_ts_id = {ts_meas}"),
              QStringList({run.expand("{ts}|{cycle1}|{device}|2024-02-01|-12|" + tsSeries + "|{performer}")}));
    // Each id comes from its own scalar sub-select, so there is always one row, even if a
    // measurement is missing. The well was not measured in {cycle2}: curr_id is null and leaves
    // nothing before the '|'.
    EXPECT_EQ(run.run("select(select meas_ts_id  from ts_meas where element_id = {ts} and cycle_id = {cycle2}) as curr_id, "
                      "(select meas_ts_id  from ts_meas where element_id = {ts} and cycle_id = {cycle1}) as base_id "),
              QStringList({run.expand("|{ts_meas}")}));
    // The cycle is filtered inside the joined sub-select. If the condition stood in the outer
    // where clause, a well without a measurement in that cycle would drop out instead of being
    // listed with an empty meas.
    EXPECT_EQ(run.run("select element_name,x,y,z,h,meas,element_id from ts_elements left join (select element_id, meas "
                      "from ts_meas where cycle_id = {cycle1}) as ms using (element_id) where position_id = {position}")
                  .size(),
              1);

    run.run("INSERT INTO rp_meas (element_id,cycle_id,device_id,date,meas,precis,performer_id) VALUES "
            "({rp},{cycle1},{device},'2024-01-10',100.0001,0.000300,{performer}) RETURNING meas_rp_id",
            "rp_meas");
    run.run("UPDATE rp_meas SET (element_id,cycle_id,device_id,date,meas,precis,performer_id) = "
            "({rp},{cycle1},{device},'2024-01-10',100.0002,0.000200,{performer}) WHERE meas_rp_id={rp_meas}");
    // The update changed both the value and its precision. The six decimals sent for precis are
    // shortened on reading, from 0.000200 to 0.0002.
    EXPECT_EQ(run.run("select element_id, cycle_id,device_id, date ,  meas, precis, performer_id from rp_meas where "
                      "meas_rp_id={rp_meas}"),
              QStringList({run.expand("{rp}|{cycle1}|{device}|2024-01-10|100.0002|0.0002|{performer}")}));

    // The key of this table is meas_id, as in tsg_meas and tss_meas, while the dm, ts and rp
    // tables use meas_dm_id, meas_ts_id and meas_rp_id. Statements for these two groups cannot be
    // made from one pattern by changing only the prefix.
    run.run("INSERT INTO ggs_meas (element_id,cycle_id,device_id,date,meas,performer_id) VALUES "
            "({ggs},{cycle1},{device},'2024-01-17',1.2500,{performer}) RETURNING meas_id",
            "ggs_meas");
    run.run("UPDATE ggs_meas SET (element_id,cycle_id,device_id,date,meas,performer_id) = "
            "({ggs},{cycle1},{device},'2024-01-17',1.5000,{performer}) WHERE meas_id={ggs_meas}");
    run.run("INSERT INTO tsg_meas (element_id,cycle_id,device_id,date,env_temp,exchanger_temp,performer_id) VALUES "
            "({tsg},{cycle1},{device},'2024-01-18',-25.5000,-20.2500,{performer}) RETURNING meas_id",
            "tsg_meas");
    run.run("UPDATE tsg_meas SET (element_id,cycle_id,device_id,date,env_temp,exchanger_temp,performer_id) = "
            "({tsg},{cycle1},{device},'2024-01-18',-25.0000,-20.0000,{performer}) WHERE meas_id={tsg_meas}");
    // The column is spelled meas_heigth in the table, so every statement has to use that spelling.
    // This family stores two readings in a row, as tsg does, instead of a single meas column.
    run.run("INSERT INTO tss_meas (element_id,cycle_id,device_id,date,meas_density,meas_heigth,performer_id) VALUES "
            "({tss},{cycle1},{device},'2024-01-19',0.2500,0.8000,{performer}) RETURNING meas_id",
            "tss_meas");
    run.run("UPDATE tss_meas SET (element_id,cycle_id,device_id,date,meas_density,meas_heigth,performer_id) = "
            "({tss},{cycle1},{device},'2024-01-19',0.3000,0.8500,{performer}) WHERE meas_id={tss_meas}");
    EXPECT_EQ(run.run("select meas_id, cycle_id, device_id, date,  env_temp, exchanger_temp from tsg_meas where "
                      "element_id={tsg} order by date"),
              QStringList({run.expand("{tsg_meas}|{cycle1}|{device}|2024-01-18|-25|-20")}));
    EXPECT_EQ(run.run("select meas_id, cycle_id, device_id, date,  meas_density, meas_heigth from tss_meas where "
                      "element_id={tss} order by date"),
              QStringList({run.expand("{tss_meas}|{cycle1}|{device}|2024-01-19|0.3|0.85")}));

    // The cycle form, and the lookups of the measurement dialogs.
    run.run("UPDATE cycles SET(number, date_start, date_end, description) = (2, '2024-02-01', '2024-03-01', 'Зима') "
            "WHERE cycle_id = {cycle2}");
    // The status is set by a statement of its own, so it does not depend on the form's update
    // above. The other cycle is not touched and must still read 0 below.
    run.run("UPDATE cycles SET cycle_status = 1 WHERE cycle_id = {cycle2}");
    // date_start is returned as text with the day first, so sorting by it would put 01.02.24
    // before 15.01.24. The query therefore selects the date once more as ds and sorts by that. The
    // second row shows the dates and the description written by the form.
    EXPECT_EQ(run.run("select cycle_id, number, TO_CHAR(date_start::date, 'dd.mm.yy') as date_start, TO_CHAR(date_end::date, "
                      "'dd.mm.yy') as date_end, description, date_start as ds from cycles order by ds"),
              QStringList({run.expand("{cycle1}|1|01.01.24|31.01.24|Январь|2024-01-01"),
                           run.expand("{cycle2}|2|01.02.24|01.03.24|Зима|2024-02-01")}));
    EXPECT_EQ(run.run("select cycle_status from cycles where cycle_id={cycle1}"), QStringList({"0"}));
    // The limits of between are included in the range. 10 February lies in 2024-02-01 to
    // 2024-03-01 and after the end of the first cycle on 31 January, so one cycle matches.
    // Overlapping cycles would give more than one id.
    EXPECT_EQ(run.run("select cycle_id from cycles where to_date('2024.02.10', 'yyyy.mm.dd') between date_start and date_end"),
              QStringList({run.id("cycle2")}));
    // Counts the use of a cycle in dm_meas alone. The result is 1 although the other families also
    // have measurements in {cycle1}, so it says nothing about them.
    EXPECT_EQ(run.run("select count(cycle_id) from dm_meas where cycle_id={cycle1}"), QStringList({"1"}));
    EXPECT_EQ(run.run("select device_id from devices where serial='SN-1'"), QStringList({run.id("device")}));
    // The serial number stays 'SN-1', the value by which the lookup above finds the device; the
    // name and the description change around it.
    run.run("update devices set (name, serial, description) = ('Тахеометр','SN-1','Электронный') where device_id={device}");
    run.run("UPDATE performers SET(fullname, name, post) = ('Петров Петр', 'Петров П.', 'Геодезист') WHERE performer_id = {performer}");
    EXPECT_EQ(run.run("select performer_id, fullname,name,post from performers"),
              QStringList({run.expand("{performer}|Петров Петр|Петров П.|Геодезист")}));

    // Each statement takes the id captured for its own family. The ggs one uses the list form, in
    // (...), with a single id. The second dm measurement is not deleted, because its id was never
    // stored.
    for (const char* del : {"delete from dm_meas where meas_dm_id={dm_meas}", "delete from ts_meas where meas_ts_id={ts_meas}",
                            "delete from rp_meas where meas_rp_id={rp_meas}", "delete from ggs_meas where meas_id in ({ggs_meas})",
                            "delete from tsg_meas where meas_id={tsg_meas}", "delete from tss_meas where meas_id={tss_meas}"})
        run.run(del);
}

// Each sheet's id is stored under the family's prefix followed by _insp. The loops below build
// both the table name and this placeholder from the prefix, so a name that departs from the
// pattern would not be found.
TEST(ModuleStatements, InspectionSheetsFilesAndStates)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    // A second state is needed to tell the two sources of an element's state apart: 'lost' can
    // come only from a sheet, while 'exist' is also the default used when there is none.
    run.run("insert into states (state_id,note,colorindex) values ('lost','Утрачена',1)");

    run.run("insert into dm_inspection (element_id,cycle_id,marknumber,markmark,constructintegrity,railset,inspectresult,"
            "note,state_id,h_railset) VALUES ({dm},{cycle1}, 1, 0, 1, 1, 0, 'Марка погнута','lost',0)  returning inspect_id",
            "dm_insp");
    // Changes markmark and h_railset from 0 to 1 and keeps the rest. inspectresult has to stay 0
    // and the state 'lost', because the state update and the list of elements left out of the
    // report both depend on them.
    run.run("update dm_inspection set (element_id,cycle_id,marknumber,markmark,constructintegrity,railset,inspectresult,"
            "note, state_id,h_railset) = ({dm},{cycle1}, 1, 1, 1, 1, 0, 'Марка погнута','lost',1)  where inspect_id={dm_insp}");
    run.run("insert into ts_inspection (element_id,cycle_id,namemarked,protectcase,casecover,ttcover,insulation,iceinpipe,"
            "waterinpipe,inspectresult,note, state_id, depth, h) VALUES ({ts},{cycle1}, 1, 1, 1, 1, 1, 0, 0,1,'','exist',"
            "'11.5000','0.6000')  returning inspect_id",
            "ts_insp");
    // The depth goes from 11.5 to 11.25 and h from 0.6 to 0.65. These new values are later copied
    // from the sheet to the well itself, so that check also proves that this update was stored.
    run.run("update ts_inspection set (element_id,cycle_id,namemarked,protectcase,casecover,ttcover,insulation,iceinpipe,"
            "waterinpipe,inspectresult,note, state_id, depth, h) = ({ts},{cycle1}, 1, 1, 1, 1, 1, 0, 0,1,'','exist',"
            "'11.2500','0.6500')  where inspect_id={ts_insp}");
    run.run("insert into rp_inspection (element_id,cycle_id,fence,protectpit,protectpitcover,protectpipe,mark,"
            "inspectresult,note,state_id,sealing) VALUES ({rp},{cycle1}, 1, 1, 0, 1, 1, 1, '','exist',1)  returning inspect_id",
            "rp_insp");
    run.run("insert into ggs_inspection (element_id,cycle_id,inspectresult,note,state_id,namemarked,protectcase,casecover,"
            "ttcover,insulation,iceinpipe,waterinpipe,h,meas) VALUES({ggs}, {cycle1}, 1, '', 'exist',1,1,1,1,1,0,0,"
            "'1.5000','2.2500')  returning inspect_id",
            "ggs_insp");
    run.run("insert into tsg_inspection (element_id,cycle_id,integrity,inspectresult,note,state_id) VALUES "
            "({tsg},{cycle1}, 1,1, '','exist')  returning inspect_id",
            "tsg_insp");
    run.run("insert into tss_inspection (element_id,cycle_id,inspectresult,note,state_id) VALUES "
            "({tss},{cycle1}, 1, '','exist')  returning inspect_id",
            "tss_insp");
    // The note is an empty string and shows as nothing between two separators. A null would look
    // the same in this text, so the comparison does not tell one from the other.
    EXPECT_EQ(run.run("select inspect_id,element_id,cycle_id,namemarked,protectcase,casecover,ttcover,insulation,iceinpipe,"
                      "waterinpipe,inspectresult,note, state_id, depth, h from ts_inspection where inspect_id = {ts_insp}"),
              QStringList({run.expand("{ts_insp}|{ts}|{cycle1}|1|1|1|1|1|0|0|1||exist|11.25|0.65")}));
    EXPECT_EQ(run.run("select inspect_id,element_id,cycle_id,inspectresult,note,state_id,namemarked,protectcase,casecover,"
                      "ttcover,insulation,iceinpipe,waterinpipe,h,meas from ggs_inspection where inspect_id = {ggs_insp}"),
              QStringList({run.expand("{ggs_insp}|{ggs}|{cycle1}|1||exist|1|1|1|1|1|0|0|1.5|2.25")}));

    // The sheet's photograph, written and read as raw bytes.
    const QByteArray png("\x89PNG\r\n\x1a\n\x00\x01", 10);
    // Covers the four families that keep a photograph here; tsg and tss are not in the list. One
    // argument fills the table name and also the name of the stored id, for example dm_inspection
    // and dm_insp.
    for (const char* kind : {"dm", "ts", "rp", "ggs"}) {
        // The photograph is $1 in this statement, so the index of the binary parameter is 0. The
        // picture bytes include a zero, which would end the value early if they were sent as
        // ordinary text.
        run.runParams(QStringLiteral("UPDATE %1_inspection SET photos = $1::bytea WHERE inspect_id = $2::integer").arg(kind),
                      {png, run.id(QStringLiteral("%1_insp").arg(kind)).toUtf8()}, 0);
        // For bytea, length counts bytes. The sample has 10, with the zero byte as the ninth, so
        // the result 10 shows that nothing was cut off at it.
        EXPECT_EQ(run.runParams(QStringLiteral("select length(photos) from %1_inspection where inspect_id=$1::integer").arg(kind),
                                {run.id(QStringLiteral("%1_insp").arg(kind)).toUtf8()}),
                  "10")
            << kind;
    }

    // The state of an element follows its latest sheet; without one it is the default.
    EXPECT_EQ(run.run("update dm_elements set state_id = coalesce((select state_id from(select state_id, cycle_id from "
                      "dm_inspection where element_id = {dm}) as elleft join cycles using (cycle_id)order by date_start DESC "
                      "limit 1), 'exist')where element_id = {dm} returning state_id;"),
              QStringList({"lost"}));
    // Repeats the update for the other families, which shows that their tables share the columns
    // it needs. Their sheets say 'exist', the same as the default, so only the dm case above
    // proves that the value is really taken from the sheet.
    for (const char* kind : {"ts", "rp", "ggs", "tsg", "tss"})
        EXPECT_EQ(run.run(QStringLiteral("update %1_elements set state_id = coalesce((select state_id from(select state_id, "
                                         "cycle_id from %1_inspection where element_id = {%1}) as elleft join cycles using "
                                         "(cycle_id)order by date_start DESC limit 1), 'exist')where element_id = {%1} "
                                         "returning state_id;")
                              .arg(kind)),
                  QStringList({"exist"}))
            << kind;
    // Copies depth and h from the sheet of the latest cycle. The second half of the union offers
    // 0.0 and 0.0 as a fallback, and limit 1 keeps one row; this relies on the found row coming
    // first. A well without any sheet would therefore have its values overwritten with zeros.
    EXPECT_EQ(run.run("update ts_elements set(depth, h) = ( select depth, h  from(select depth, h from ts_inspection left join "
                      "cycles using (cycle_id) where element_id = {ts} order by date_start DESC  limit 1) as found_data union "
                      "all select 0.0, 0.0 limit 1) where element_id = {ts} returning depth, h;"),
              QStringList({"11.25|0.65"}));
    // The same rule for the whole table at once: the sub-select refers to the element of the row
    // being updated, so each mark takes its own latest state. The mark stays 'lost', as the next
    // list expects.
    run.run("update dm_elements set  state_id = (coalesce((select state_id from dm_inspection join cycles using (cycle_id) "
            "where element_id = dm_elements.element_id order by date_start DESC limit 1), 'exist'));");

    // Sheets of a cycle, and the sheets left out of the inspection report.
    EXPECT_EQ(run.run("SELECT inspect_id FROM rp_inspection WHERE element_id = {rp} AND cycle_id = {cycle1};"),
              QStringList({run.id("rp_insp")}));
    // An element is listed if its sheet has the result 0 or if it has no sheet in the cycle, since
    // coalesce turns the missing value into 0. For the second case to work, the cycle must be
    // filtered inside the sub-select. The mark here is listed because of the first case.
    EXPECT_EQ(run.run("select element_id,element_name, position,state_id from( select element_id, element_name, position, "
                      "state_id, coalesce(inspectresult, 0) as ir  from dm_elements left join(select inspectresult, "
                      "element_id from dm_inspection where cycle_id = {cycle1}) as dinsp  using (element_id) left join "
                      "positions using (position_id) where  position_id = {position} order by position, element_name) as "
                      "all_ell where ir = 0 "),
              QStringList({run.expand("{dm}|dm-1|Новая позиция|lost")}));

    // Pictures of an element: one row per file type.
    const QString fileId = run.runParams(
        "insert into ts_files (element_id , file_type, content) values ($1::integer, $2::filetype, $3::bytea) returning file_id",
        {run.id("ts").toUtf8(), "geocol", png}, 2);
    // The file id is put into the text of the statement, and only the three values go as
    // parameters. The update turns the geocol picture into an abris, and the queries below find it
    // by that new type under the same file id.
    run.runParams(QStringLiteral("update ts_files set (element_id , file_type, content) = ($1::integer, $2::filetype, "
                                 "$3::bytea) where file_id=%1")
                      .arg(fileId),
                  {run.id("ts").toUtf8(), "abris", png}, 2);
    EXPECT_EQ(run.run("select file_id from ts_files where element_id={ts} and file_type='abris'"), QStringList({fileId}));
    EXPECT_EQ(run.runParams("select length(content) from ts_files where element_id=$1::integer and file_type=$2::filetype",
                            {run.id("ts").toUtf8(), "abris"}),
              "10");
    // failure returns the error text of a statement that is expected to be refused, so a text that
    // is not empty means the database rejected it. The file type 'drawing' must not be accepted.
    EXPECT_FALSE(run.failure("insert into ts_files (element_id, file_type) values ({ts}, 'drawing')").isEmpty());

    // The argument is filled in first and turns {%1_insp} into, for example, {tsg_insp}; the
    // runner then replaces that with the id. All six families had a sheet stored, so no name is
    // missing.
    for (const char* kind : {"dm", "ts", "rp", "ggs", "tsg", "tss"})
        run.run(QStringLiteral("delete from %1_inspection where inspect_id={%1_insp}").arg(kind));
}

// Every parent made here, a prediction, two profiles and a contour, gets rows in a child table.
// The test ends by deleting only the parents and counting what is left in the children, so rows
// added in between must hang on one of them.
TEST(ModuleStatements, PredictionsProfilesAndContours)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    // The value of the base cycle, 101.5, is the starting point for the delta in the profile
    // below. The 101.4 of the second cycle must not appear there, because the current value is
    // read from the prediction.
    run.run("INSERT INTO dm_meas (element_id,cycle_id,device_id,date,meas,performer_id) VALUES "
            "({dm},{cycle1},{device},'2024-01-15',101.5000,{performer}) RETURNING meas_dm_id");
    run.run("INSERT INTO dm_meas (element_id,cycle_id,device_id,date,meas,performer_id) VALUES "
            "({dm},{cycle2},{device},'2024-02-15',101.4000,{performer}) RETURNING meas_dm_id");

    run.run("insert into dm_predictions (name, prediction_date, begin_cycle_id, end_cycle_id) VALUES "
            "('Прогноз','2025-01-01',{cycle1},{cycle2}) returning prediction_id",
            "prediction");
    run.run("insert into dm_predictions_data (element_id,prediction_id,prediction_date,meas) VALUES "
            "('{dm}','{prediction}','2025-01-01','101.3000')");
    // count(meas_id) skips nulls, so a prediction without data would be listed with 0 elements
    // instead of 1. The date has to be written with its table name, because both joined tables
    // have a prediction_date column.
    EXPECT_EQ(run.run("select prediction_id,dm_predictions.prediction_date,name,begin_cycle_id,end_cycle_id, count(meas_id) "
                      "as elements from dm_predictions left join dm_predictions_data using (prediction_id) group by "
                      "prediction_id order by dm_predictions.prediction_date "),
              QStringList({run.expand("{prediction}|2025-01-01|Прогноз|{cycle1}|{cycle2}|1")}));

    // Deformation profile through the mark; points read with base and current values.
    run.run("insert into deformation_profiles (position_id,profile_name,geom) values ({position},'Профиль 1',"
            "ST_GeomFromText('LINESTRING(500000.000 6500000.000,500200.000 6500400.000)',9999)) returning profile_id",
            "dprofile");
    run.run("insert into deformation_profiles_points(profile_id, element_id, param, dist) values ({dprofile},{dm},0.5000,"
            "111.8034)");
    // The current value comes from the prediction's data and not from dm_meas: 101.3 - 101.5. The
    // difference is computed in double precision and printed in full as -0.20000000000000284, so a
    // display of delta has to round it. Marks without one of the two values stay in the list with
    // an empty delta.
    EXPECT_EQ(run.run("select element_id, element_name, x, y, z, h, meas_base, meas_current, meas_current - meas_base as "
                      "delta, param, dist from deformation_profiles_points left join deformation_profiles "
                      "using(profile_id) left join dm_elements using(element_id) left join(select element_id, meas as "
                      "meas_base from dm_meas where cycle_id = {cycle1}) as msbase using (element_id) left join(select "
                      "element_id, meas as meas_current from dm_predictions_data where prediction_id = {prediction}) as "
                      "mscurr using (element_id) where profile_id = {dprofile} order by param "),
              QStringList({run.expand("{dm}|dm-1|500100|6500200|101.5|0.5|101.5|101.3|-0.20000000000000284|0.5|111.8034")}));
    // Renames the profile by updating the row in place. The points refer to profile_id, so they
    // stay attached; deleting and inserting the profile again would lose them.
    run.run("update deformation_profiles set (position_id,profile_name,geom) = ({position},'Профиль 1а',"
            "ST_GeomFromText('LINESTRING(500000.000 6500000.000,500200.000 6500400.000)',9999)) where profile_id={dprofile}");
    EXPECT_EQ(run.run("select profile_id from deformation_profiles where profile_id={dprofile} and position_id={position}"),
              QStringList({run.id("dprofile")}));

    run.run("insert into termal_profiles (position_id,profile_name,origx,origy,hscale,vscale,pkstep,byelevation,tofooter,geom)  "
            "values({position}, 'ТП-1', '500000.0000', '6500000.0000', '1.0000', '10.0000', '100.0000', 1, 0, "
            "ST_GeomFromText('LINESTRING(500000.000 6500000.000,500200.000 6500400.000)', 9999)) returning profile_id",
            "tprofile");
    run.run("insert into termal_profiles_points(profile_id, element_id, param, dist) values ({tprofile},{ts},0.5000,111.8034)");
    // Changes hscale from 1 to 2 and pkstep from 100 to 50, and swaps the flags byelevation and
    // tofooter from 1, 0 to 0, 1. Swapping them makes a mix-up of the two columns visible in the
    // read below.
    run.run("update termal_profiles set (position_id,profile_name,origx,origy,hscale,vscale,pkstep,byelevation,tofooter,geom)= "
            "({position},'ТП-1','500000.0000','6500000.0000','2.0000','10.0000','50.0000',0,1,"
            "ST_GeomFromText('LINESTRING(500000.000 6500000.000,500200.000 6500400.000)',9999)) where profile_id={tprofile}");
    EXPECT_EQ(run.run("select profile_id,position_id,profile_name,origx,origy,hscale,vscale,pkstep,byelevation,tofooter from "
                      "termal_profiles where profile_id={tprofile} "),
              QStringList({run.expand("{tprofile}|{position}|ТП-1|500000|6500000|2|10|50|0|1")}));
    // The name, coordinates and h belong to the well, while param and dist belong to the profile's
    // point. The two values of 0.5 next to each other are h and param, from different tables.
    EXPECT_EQ(run.run("select element_id, element_name, x, y, z, h, param, dist from termal_profiles_points left join "
                      "termal_profiles using(profile_id) left join ts_elements using(element_id) where profile_id = "
                      "{tprofile} order by param "),
              QStringList({run.expand("{ts}|ts-1|500100|6500200|101.5|0.5|0.5|111.8034")}));

    run.run("insert into contours (position_id,contour_name,geom) values ({position},'Контур', ST_GeomFromText("
            "'LINESTRING(0.000 0.000,10.000 0.000,10.000 10.000,0.000 0.000)',9999)) returning contour_id",
            "contour");
    // Stores three points, although the line written with the contour has four: the closing point,
    // equal to the first, exists only in the geometry. build_contour_geometry closes the ring
    // itself when it builds the line from these rows.
    run.run("insert into contours_points(contour_id, x, y, param, dist) values ('{contour}','0.0000','0.0000','0.0000',"
            "'0.0000'),('{contour}','10.0000','0.0000','1.0000','10.0000'),('{contour}','10.0000','10.0000','2.0000','20.0000')");
    run.run("update contours set (position_id,contour_name, geom) = ({position},'Контур 1', ST_GeomFromText("
            "'LINESTRING(0.000 0.000,10.000 0.000,10.000 10.000,0.000 0.000)',9999)) where contour_id={contour}");
    EXPECT_EQ(run.run("select contour_id,position_id,contour_name from contours where contour_id={contour} "),
              QStringList({run.expand("{contour}|{position}|Контур 1")}));
    EXPECT_EQ(run.run("select point_id, x, y, param, dist from contours_points where contour_id = {contour} order by param ")
                  .size(),
              3);
    // The counts follow the new rows: two profiles and a contour were added, so the three zeros
    // that this fixture position starts with are now ones.
    EXPECT_EQ(run.run("select dm_count, def_prof_count, term_prof_count, contour_count from positions_counts where "
                      "position_id={position}"),
              QStringList({"1|1|1|1"}));

    // Level palettes.
    run.run("insert into levelmaps (levelmap_name,data) values ('Палитра', '-1|0|255&0|1|65280') returning levelmap_id",
            "levelmap");
    run.run("update levelmaps set (levelmap_name,data) = ('Палитра 2', '-1|0|255') where levelmap_id={levelmap}");
    // Only the first '|' in the expected text separates columns; the others belong to the
    // palette's data. The update replaced the data as a whole, so the second entry, which followed
    // the '&', is gone.
    EXPECT_EQ(run.run("select levelmap_name, data from levelmaps where levelmap_id={levelmap}"),
              QStringList({"Палитра 2|-1|0|255"}));
    run.run("delete from levelmaps  where levelmap_id = {levelmap}");

    // In this place PostgreSQL reads the word cascade as an alias of the table, not as an option.
    // The prediction's data rows are removed through the table definitions, as with the three
    // deletes below that do not have the word.
    run.run("delete from dm_predictions cascade where prediction_id in ({prediction})");
    run.run("delete from  deformation_profiles where profile_id = {dprofile}");
    run.run("delete from  termal_profiles where profile_id = {tprofile}");
    run.run("delete from  contours where contour_id = {contour}");
    // Six child rows existed before the deletes: one of the prediction, one of each profile and
    // three of the contour. Counts cannot be negative, so a sum of 0 means that all four tables
    // are empty.
    EXPECT_EQ(run.run("select (select count(*) from dm_predictions_data) + (select count(*) from deformation_profiles_points)"
                      " + (select count(*) from termal_profiles_points) + (select count(*) from contours_points)"),
              QStringList({"0"}));
}

// One EGE entry is shared by the layers of an igs well and a ts well. It can be deleted only after
// both wells have lost their layers, so the order of the deletes near the end of this part is
// essential.
TEST(ModuleStatements, GeologyAndCatalogues)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);

    run.run("INSERT INTO geology_ege_catalog (code, name, description, hatch_pattern_name, hatch_scale, color_hex, rho, "
            "salinization_type, d_sal, soil_type_sp25, project_id) VALUES ('ИГЭ-1', 'Суглинок', NULL, 'CLAY', 1.5, "
            "'#A0522D', 1.95, 'NON_SALINE', 0.0, 'LOAM', {project}) RETURNING ege_id",
            "ege");
    run.run("UPDATE geology_ege_catalog SET name = 'Суглинок твердый', e_mod = 12 WHERE ege_id = {ege}");
    // Counts entries of the project with the same code, leaving out one id. Leaving out 0 removes
    // no row here, so the stored entry is counted; with the entry's own id in that place the
    // result would be 0, and it would not clash with itself.
    EXPECT_EQ(run.run("SELECT COUNT(*) FROM geology_ege_catalog WHERE project_id = {project} AND code = 'ИГЭ-1' AND ege_id != 0"),
              QStringList({"1"}));
    // Spaces around the code are ignored on both sides. The project is not part of the condition,
    // so the same code in two projects would return two ids.
    EXPECT_EQ(run.run("SELECT ege_id FROM geology_ege_catalog WHERE TRIM(code) = TRIM('ИГЭ-1')"), QStringList({run.id("ege")}));
    // Empty columns add just a separator, so the runs of '|' count them. After rho come ten empty
    // columns, rho_s to il, then e_mod with 12; eight more, c_coh to q_ph, precede NON_SALINE and
    // 0; four, i_tot to r_c_exp, precede LOAM. The final '|' is the empty sand_granularity. A
    // column added to the query shifts these numbers.
    EXPECT_EQ(run.run("SELECT ege_id, project_id, code, name, description, hatch_pattern_name, hatch_scale, color_hex, rho, "
                      "rho_s, rho_d, e_void, n_porosity, w_tot, sr, w_l, w_p, ip, il, e_mod, c_coh, phi, t_bf, lambda_th, "
                      "lambda_f, c_th_vol, c_f_vol, q_ph, salinization_type, d_sal, i_tot, i_i, raf_exp, r_c_exp, "
                      "soil_type_sp25, sand_granularity FROM geology_ege_catalog WHERE ege_id = {ege}"),
              QStringList({run.expand("{ege}|{project}|ИГЭ-1|Суглинок твердый||CLAY|1.5|#A0522D|1.95") + QString(10, '|') +
                           "|12" + QString(8, '|') + "|NON_SALINE|0" + QString(4, '|') + "|LOAM|"}));

    // Layers of an IGS well, saved by replacing all rows of the well; the same for a TS well.
    for (const char* kind : {"igs", "ts"}) {
        // The old layers go first, so saving a well twice does not double them. The loop fills the
        // family into the table name and into the element's placeholder alike.
        run.run(QStringLiteral("DELETE FROM %1_geology_layers WHERE element_id = {%1}").arg(kind));
        run.run(QStringLiteral("INSERT INTO %1_geology_layers (element_id, ege_id, depth_from, depth_to, description) VALUES "
                               "({%1}, {ege}, 0, 2.5, null)")
                    .arg(kind));
        // The second layer starts at 2.5, where the first one ends, so the two cover 0 to 12.5
        // without a gap. It also has a description, while the first has null, and the read below
        // shows both cases.
        run.run(QStringLiteral("INSERT INTO %1_geology_layers (element_id, ege_id, depth_from, depth_to, description) VALUES "
                               "({%1}, {ege}, 2.5, 12.5, 'с линзами льда')")
                    .arg(kind));
    }
    // The layer ids were not captured, so the query checks only that one exists, which prints as
    // t. The left join would keep a layer whose EGE cannot be found, with empty catalogue columns.
    // Sorting by depth_from puts the layers in order from the top.
    EXPECT_EQ(run.run("SELECT igl.layer_id IS NOT NULL, igl.depth_from, igl.depth_to, igl.ege_id, igl.description, gec.code as "
                      "ege_code, gec.name as ege_name, gec.hatch_pattern_name, gec.hatch_scale, gec.color_hex FROM "
                      "igs_geology_layers igl LEFT JOIN geology_ege_catalog gec ON igl.ege_id = gec.ege_id WHERE "
                      "igl.element_id = {igs} ORDER BY igl.depth_from"),
              QStringList({run.expand("t|0|2.5|{ege}||ИГЭ-1|Суглинок твердый|CLAY|1.5|#A0522D"),
                           run.expand("t|2.5|12.5|{ege}|с линзами льда|ИГЭ-1|Суглинок твердый|CLAY|1.5|#A0522D")}));
    EXPECT_EQ(run.run("SELECT tgl.depth_from, tgl.depth_to, gec.hatch_pattern_name, gec.hatch_scale, gec.color_hex, gec.code "
                      "FROM ts_geology_layers tgl LEFT JOIN geology_ege_catalog gec ON tgl.ege_id = gec.ege_id WHERE "
                      "tgl.element_id = {ts} ORDER BY tgl.depth_from")
                  .size(),
              2);
    // Nothing in this test writes to geology_layers by that name, yet it has to show the layers of
    // both families: two of the igs well and two of the ts well make 4.
    EXPECT_EQ(run.run("SELECT COUNT(*) FROM geology_layers WHERE ege_id = {ege}"), QStringList({"4"}));
    // count(layer_id) ignores the null that the left join gives for a well without layers. Such a
    // well gets 0 and is removed by the outer condition, so only wells with geology are returned.
    EXPECT_EQ(run.run("select element_id, element_name, x, y,z, position_id from (select count(layer_id) as layers_count, "
                      "element_id, element_name, x, y,z, position_id from igs_elements left join igs_geology_layers using "
                      "(element_id) group by element_id) as well where layers_count > 0 ")
                  .size(),
              1);

    // Geology of an IGS well: the form, and the CSV import's one text per well.
    run.run("insert into igs_geology_elements(element_id,description, drilling_date, ground_water_level) values "
            "({igs},'Бурение шнеком','2023-08-01',3.2) returning geology_id;",
            "geology");
    // Clearing the fields of the form writes real nulls to all three columns, and the row itself
    // stays. The database therefore has to accept a well's geology without any of these values.
    run.run("update igs_geology_elements set (element_id,description, drilling_date, ground_water_level) = "
            "({igs},null,null,null) where geology_id={geology};");
    // Several statements go in one text. Each delete stands before its insert, so importing a well
    // again replaces its data. The geology row gets a new id here, so {geology} no longer refers
    // to a stored row, and the well now has one layer instead of two.
    run.run("DELETE FROM igs_geology_elements WHERE element_id = {igs};\n"
            "INSERT INTO igs_geology_elements (element_id, drilling_date) VALUES ({igs}, '2023-08-02');\n"
            "DELETE FROM igs_geology_layers WHERE element_id = {igs};\n"
            "INSERT INTO igs_geology_layers (element_id, ege_id, depth_from, depth_to) VALUES ({igs}, {ege}, 0.000, 4.000);\n"
            "UPDATE igs_elements SET z = 98.250 WHERE element_id = {igs};\n");
    // The import gave only the drilling date, so the description and the water level are empty.
    // The earlier values were removed with the old row and must not show up again.
    EXPECT_EQ(run.run("select geology_id IS NOT NULL,description, drilling_date, ground_water_level  from igs_geology_elements "
                      "where element_id={igs}"),
              QStringList({"t||2023-08-02|"}));

    // A used EGE cannot go; an unused one can.
    EXPECT_TRUE(run.failure("DELETE FROM geology_ege_catalog WHERE ege_id = {ege}").contains("foreign key"));
    // The layers of both wells refer to the entry, and either one alone is enough to keep the
    // foreign key check failing. Both deletes are therefore needed before the entry itself can go.
    run.run("DELETE FROM igs_geology_layers WHERE element_id = {igs}");
    run.run("DELETE FROM ts_geology_layers WHERE element_id = {ts}");
    run.run("DELETE FROM geology_ege_catalog WHERE ege_id = {ege}");

    // The TSG catalogue.
    run.run(" insert into tsg_catalog  (name, note,   condensator_area, condensator_radius, condensatot_eff,  vaporizer_area, "
            "vaporizer_length, vaporizer_radius, vaporizer_eff,   exchanger_area, exchanger_length, exchanger_radius, "
            "exchanger_switch,  heat_exchange_params) VALUES('ТСГ-6', 'Серийный', 1.2000000, 0.0300000, 0.9000000, "
            "0.5000000, 6.0000000, 0.0190000, 1.0000000, 0.0000000, 0.0000000, 0.0000000, 1.0000000, "
            "'0.00:12.50|5.00:20.00') returning catalog_id",
            "catalog");
    // The column is spelled condensatot_eff in the table, and the query must match it.
    // heat_exchange_params contains a '|', so the text after the exchanger_switch value of 1 is
    // one column and not two.
    EXPECT_EQ(run.run("select catalog_id, name, note, condensator_area, condensator_radius, condensatot_eff,vaporizer_area, "
                      "vaporizer_length, vaporizer_radius, vaporizer_eff,exchanger_area, exchanger_length, "
                      "exchanger_radius, exchanger_switch,heat_exchange_params from tsg_catalog where catalog_id = {catalog}"),
              QStringList({run.expand("{catalog}|ТСГ-6|Серийный|1.2|0.03|0.9|0.5|6|0.019|1|0|0|0|1|0.00:12.50|5.00:20.00")}));
    run.run("update tsg_elements set catalog_id = {catalog} where element_id = {tsg}");
    EXPECT_EQ(run.run("select catalog_id from  tsg_catalog where name='ТСГ-6'"), QStringList({run.id("catalog")}));
    // The tsg element was linked to this entry just above and the link was not removed, so the
    // database must allow the delete of a catalogue entry that is in use. This differs from the
    // EGE catalogue, where the use of an entry blocks it.
    run.run("delete from tsg_catalog where catalog_id={catalog}");
}

// The measurements, the sheet and the position's attributes are stored first because the reports
// below join them. The geometry updates come next, since the report columns and the later
// coordinate conversions read geom and not x and y.
TEST(ModuleStatements, ReportsExchangeAndGeometries)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    run.run("INSERT INTO ts_meas (element_id,cycle_id,device_id,date,t_vozd,meas,performer_id) VALUES "
            "({ts},{cycle1},{device},'2024-02-01',-12.50,'0.50:-1.20|1.00:-1.35',{performer}) RETURNING meas_ts_id");
    run.run("insert into tss_inspection (element_id,cycle_id,inspectresult,note,state_id) VALUES "
            "({tss},{cycle1}, 1, '','exist')  returning inspect_id");
    // Uses the same element and cycle as the sheet above. The exchange query joins the two tables
    // on exactly that pair to add the snow values to the sheet.
    run.run("INSERT INTO tss_meas (element_id,cycle_id,device_id,date,meas_density,meas_heigth,performer_id) VALUES "
            "({tss},{cycle1},{device},'2024-01-19',0.2500,0.8000,{performer}) RETURNING meas_id");
    run.run("insert into positions_attributes (position_id, temperature_deep_min,temperature_deep_max,temperature_h,"
            "relativediff,averagediff,roll,constr_height,norm_id,temperature_bf,base_depth)values ('{position}','inf',"
            "'inf','-1.500000','inf','inf','inf','inf','-1','inf','inf') returning attr_id");

    // The position drawing's geometry, refreshed before each list report.
    const char* kinds[] = {"dm", "ts", "rp", "tss", "ggs", "tsg", "igs"};
    // ST_SetSRID only labels the point with 9999, and ST_Transform then computes new coordinates
    // for 4326. The database therefore needs a definition of the system 9999, or the statement
    // fails.
    for (const char* k : kinds)
        run.run(QStringLiteral("UPDATE %1_elements set geom = ST_Transform(ST_SetSRID(ST_MakePoint(x, y), 9999), 4326); ").arg(k));
    EXPECT_EQ(run.run("SELECT ST_SRID(geom) FROM dm_elements"), QStringList({"4326"}));
    // Writes the geometry again in the drawing's own coordinates, without a conversion. This has
    // to come after the loop above: the report below expects geom to hold the same numbers as x
    // and y, and the later queries convert it from 9999 themselves.
    for (const char* k : kinds)
        run.run(QStringLiteral("UPDATE %1_elements SET geom = ST_SetSRID(ST_MakePoint(x, y), 9999);").arg(k));
    EXPECT_EQ(run.run("SELECT ST_SRID(geom) FROM ts_elements"), QStringList({"9999"}));
    // The fixture's position has no contour or profile, so this and the next two updates check
    // that the functions exist and the statements are accepted. The lines that the functions build
    // are compared in the GeometryFunctions tests.
    run.run("update contours set geom=ST_GeomFromText(build_contour_geometry(contour_id),9999); ");
    run.run("update deformation_profiles set geom=ST_GeomFromText(build_deformation_profile_geometry(profile_id),9999); ");
    run.run("update termal_profiles set geom=ST_GeomFromText(build_termal_profile_geometry(profile_id),9999); ");

    // Here b and l repeat y and x, 6500200 and 500100, because geom is in system 9999 at this
    // point. Had the 4326 geometry been left in place, these two columns would hold degrees. The
    // type and the state are shown by name through sub-selects.
    EXPECT_EQ(run.run("select element_id, position, element_name,(select name from dm_types where dm_types.type_id = "
                      "dm_elements.type_id) as type, (select note from states where states.state_id = dm_elements.state_id) "
                      "as state, y, x, ST_Y(geom) as b, ST_x(geom) as l, z, h from dm_elements left join positions using "
                      "(position_id) where position_id = {position} order by position, element_name; "),
              QStringList({run.expand("{dm}|Новая позиция|dm-1|Деформационная марка|Существующий|6500200|500100|6500200|"
                                      "500100|101.5|0.5")}));
    // temperature_h belongs to the position and reaches the well through positions_attributes.
    // With a second attributes row for the position, the join would list the well twice. Of the
    // values stored above, only this one was set.
    EXPECT_EQ(run.run("select element_id,element_name, position,temperature_h from ts_elements left join positions using "
                      "(position_id) left join positions_attributes using (position_id) left join subobjects using "
                      "(subobject_id) left join objects using (object_id) left join projects using (project_id) where "
                      "project_id = {project} order by objects.appearence,subobjects.appearence,positions.appearence, "
                      "element_name; "),
              QStringList({run.expand("{ts}|ts-1|Новая позиция|-1.5")}));
    EXPECT_EQ(run.run("select element_id, element_name, position, x, y, z, h,depth,depth_proj,subobject,object,position_id "
                      "from ts_elements left join positions using (position_id) left join subobjects using (subobject_id) "
                      "left join objects using (object_id) where element_id = {ts} ")
                  .size(),
              1);
    EXPECT_EQ(run.run("select norm_id,description from norm_sp22_13330").size(), 0);

    // The drawing's subbases and the inspection exchange.
    run.run("CREATE TABLE IF NOT EXISTS geometries (id SERIAL PRIMARY KEY, name VARCHAR(255), geom GEOMETRY)");
    run.run("INSERT INTO geometries (geom) VALUES (ST_GeomFromText('LINESTRING(500000.000 6500000.000, "
            "500010.000 6500000.000)', 9999));");
    // The line was stored in system 9999 and is converted to 4326 for GeoJSON, with at most 7
    // decimals. One row also means that the table held nothing before the insert.
    EXPECT_EQ(run.run("SELECT id, ST_AsGeoJSON(ST_Transform(geom, 4326), 7) as geojson FROM public.geometries").size(), 1);
    run.run("TRUNCATE geometries");
    EXPECT_EQ(run.run("SELECT cycle_id, number, date_start, date_end, (cycle_status = 1) as is_current FROM public.cycles "
                      "ORDER BY number")
                  .size(),
              2);
    // The measurement is joined on element and cycle, so a sheet takes the snow values of its own
    // cycle. The left join keeps sheets without a measurement. More than one measurement for the
    // pair would repeat the sheet in the exchange.
    EXPECT_EQ(run.run("SELECT i.* , m.meas_density as snow_density, m.meas_heigth as snow_height FROM public.tss_inspection i "
                      "LEFT JOIN public.tss_meas m ON i.element_id = m.element_id AND i.cycle_id = m.cycle_id JOIN "
                      "public.tss_elements e ON i.element_id = e.element_id JOIN public.positions p ON e.position_id = "
                      "p.position_id JOIN public.subobjects s USING(subobject_id) JOIN public.objects o USING(object_id) "
                      "WHERE o.project_id = {project} AND i.cycle_id = {cycle1}")
                  .size(),
              1);
    // The cast to numeric is required, because PostgreSQL has no round with a number of digits for
    // double precision. The conversion works only if geom carries a system to convert from, and
    // the second geometry update above gave it one.
    EXPECT_EQ(run.run("SELECT e.element_id, e.position_id, e.element_name, e.state_id, ROUND(ST_X(ST_Transform(e.geom, "
                      "4326))::numeric, 7) as lon, ROUND(ST_Y(ST_Transform(e.geom, 4326))::numeric, 7) as lat, e.z, e.h, "
                      "e.depth, e.block_rotation as rotation FROM public.ts_elements e JOIN public.positions p "
                      "USING(position_id) JOIN public.subobjects s USING(subobject_id) JOIN public.objects o "
                      "USING(object_id) WHERE o.project_id = {project}")
                  .size(),
              1);
    // An average without grouping gives one row even when no element matches, with null in both
    // columns. The size of 1 therefore proves that the statement runs, and not that elements of
    // positions with type 1 were found.
    EXPECT_EQ(run.run("SELECT ROUND(AVG(ST_X(ST_Transform(geom, 4326)))::numeric, 7) as lon, ROUND(AVG(ST_Y("
                      "ST_Transform(geom, 4326)))::numeric, 7) as lat FROM (   SELECT geom FROM ts_elements e JOIN "
                      "public.positions p USING(position_id) WHERE position_id IN (SELECT position_id FROM positions JOIN "
                      "subobjects USING(subobject_id) JOIN objects USING(object_id) WHERE project_id = {project} AND "
                      "position_type = 1)   UNION ALL   SELECT geom FROM dm_elements e JOIN public.positions p "
                      "USING(position_id) WHERE position_id IN (SELECT position_id FROM positions JOIN subobjects "
                      "USING(subobject_id) JOIN objects USING(object_id) WHERE project_id = {project} AND position_type "
                      "= 1) ) as all_geoms")
                  .size(),
              1);
    run.run("UPDATE public.tss_inspection SET note = 'Импорт' WHERE inspect_id = (SELECT max(inspect_id) FROM tss_inspection) "
            "RETURNING inspect_id;");
    // The tablet's sheet goes to {cycle2} and fills in only some of the columns, so the ones it
    // leaves out, such as namemarked and insulation, must not be mandatory in the table.
    run.run("INSERT INTO public.ts_inspection (cycle_id, element_id, h, iceinpipe, inspectresult, note, state_id) VALUES "
            "({cycle2}, {ts}, 0.7, 0, 1, 'С планшета', 'exist') RETURNING inspect_id;");
    run.run("UPDATE public.ts_elements SET h = 0.7, depth = 11, depth_proj = 12 WHERE element_id = {ts}");

    // The audit viewer's reading and clearing of the log.
    EXPECT_FALSE(run.run("select table_name, operation, changed_by, TO_CHAR(changed_at, 'YYYY-MM-DD HH24:MI:SS') as "
                         "changed_time, old_data::text, new_data::text from audit_log where changed_at between "
                         "'2000-01-01 00:00:00'::timestamp and '2100-01-01 00:00:00'::timestamp ")
                     .isEmpty());
    run.run("TRUNCATE TABLE audit_log");
    // Clearing the log is recorded in the log itself, and that record survives, so it must be
    // written after the old rows are gone. A viewer will find this one row after a clear and not
    // an empty table.
    EXPECT_EQ(run.run("select table_name, operation from audit_log"), QStringList({"audit_log|TRUNCATE"}));
}
