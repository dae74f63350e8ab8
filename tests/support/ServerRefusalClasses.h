#pragma once

// The classes of refusal the server's translator (core/ServerRefusal.h) tells
// apart, each with words of what the user must read and whether the server
// itself failed (a piece of work of many rows then stops at once). A test
// raises each from a trigger: RAISE ... USING errcode = state.
struct ServerRefusalClass
{
    const char* state;
    const char* words;
    bool serverFailed;
};

inline constexpr ServerRefusalClass kServerRefusalClasses[] = {
    {"53100", "на сервере нет места", true},
    {"53200", "не хватает памяти", true},
    {"25006", "только чтение", true},
    {"57P01", "остановлен администратором", true},
    {"58030", "ошибка ввода-вывода на сервере", true},
    {"XX001", "внутренняя ошибка сервера", true},
    {"23514", "не проходит проверку", false},
    {"23505", "такая запись уже есть", false},
    {"23503", "удалена другим пользователем", false},
    {"23502", "не заполнено обязательное поле", false},
    {"22003", "число вне допустимого диапазона", false},
    {"22001", "текст длиннее допустимого", false},
    {"42501", "нет прав на запись в проект", false},
    {"40P01", "взаимная блокировка", false},
    {"55P03", "дольше допустимого ожидания", false},
    {"P0001", "сервер базы данных отказал: строка запрещена", false},
};

// Whether a refusal of the class ends a measurement or element import of many
// rows at once: a failure of the server itself, or a wait beyond the command's
// bound (every later row would wait again).
inline bool endsAnImport(const ServerRefusalClass& r)
{
    return r.serverFailed || (r.state[0] == '5' && r.state[1] == '5' && r.state[2] == 'P' && r.state[3] == '0'
                              && r.state[4] == '3');
}

// What a user must never read: the server's own lines, its function's code,
// the statements sent.
inline constexpr const char* kServerRawTexts[] = {"ERROR",  "CONTEXT", "PL/pgSQL", "INSERT", "UPDATE ", "DELETE",
                                                  "COPY",   "SQL",     "raise",    "lock timeout"};
