#include "server/pg/pgconnection.h"

#include <libpq-fe.h>

#include <charconv>
#include <utility>
#include <regex>

PgResult::PgResult(pg_result *result) : m_result(result) {}

PgResult::~PgResult()
{
    PQclear(m_result);
}

PgResult::PgResult(PgResult &&other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}

PgResult &PgResult::operator=(PgResult &&other) noexcept
{
    std::swap(m_result, other.m_result);
    return *this;
}

int PgResult::rows() const
{
    return PQntuples(m_result);
}

int PgResult::columns() const
{
    return PQnfields(m_result);
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

std::string_view PgResult::value(int row, int column) const
{
    return {PQgetvalue(m_result, row, column), static_cast<std::size_t>(PQgetlength(m_result, row, column))};
}

std::int64_t PgResult::integer(int row, int column) const
{
    const std::string_view text = value(row, column);
    std::int64_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

std::int64_t PgResult::affectedRows() const
{
    const char *count = PQcmdTuples(m_result);
    return count && *count ? std::stoll(count) : 0;
}

bool isPostgresLocation(std::string_view database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

namespace {

const char *const DefaultConnectTimeout = "10"; // seconds

// Hides the password of a URI ("postgresql://user:secret@host/db").
std::string withoutPassword(const std::string &connectionString)
{
    static const std::regex password(R"(^(postgres(?:ql)?://[^:/@]*):[^@]*@)");
    std::string shown = std::regex_replace(connectionString, password, "$1:***@");
    static const std::regex passwordParameter(R"(([?&]password=)[^&]*)");
    return std::regex_replace(shown, passwordParameter, "$1***");
}

std::string trimmed(const char *message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The parameters as libpq takes them: a null for each one without a value.
std::vector<const char *> valuesOf(const std::vector<std::string> &params, const std::vector<bool> &hasValue)
{
    std::vector<const char *> values(params.size());
    for (std::size_t i = 0; i < params.size(); ++i)
        values[i] = hasValue[i] ? params[i].c_str() : nullptr;
    return values;
}

} // namespace

PgConnection::PgConnection(std::string connectionString)
    : m_connectionString(std::move(connectionString)), m_displayName(withoutPassword(m_connectionString))
{
    reset();
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

void PgConnection::reset()
{
    m_prepared.clear(); // they belonged to the old session
    PQfinish(m_conn);
    // A server that never answers must not hold a request for ever: a bounded
    // wait unless the connection string sets its own (later settings win).
    const char *keywords[] = {"connect_timeout", "dbname", nullptr};
    const char *values[] = {DefaultConnectTimeout, m_connectionString.c_str(), nullptr};
    m_conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string reason = trimmed(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw PgError("cannot connect to PostgreSQL at " + m_displayName + ": " + reason
                          + " (check that the server runs and that the connection string is right)",
                      {}, true);
    }
    // Notices (a shutdown warning, say) are not errors: keep them off stderr.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    // Times and numbers are read back as text: fix their forms.
    PQclear(PQexec(m_conn, "SET client_encoding = 'UTF8'; SET DateStyle = 'ISO'; SET TimeZone = 'UTC'"));
}

bool PgConnection::usable() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

PgResult PgConnection::exec(const std::string &sql, const std::vector<std::string> &params)
{
    return exec(sql, params, std::vector<bool>(params.size(), true));
}

PgResult PgConnection::exec(const std::string &sql, const std::vector<std::string> &params,
                            const std::vector<bool> &hasValue)
{
    if (!m_conn)
        throw PgError("no connection to PostgreSQL at " + m_displayName, {}, true);
    const std::vector<const char *> values = valuesOf(params, hasValue);
    return checked(PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                nullptr, 0));
}

PgResult PgConnection::execPrepared(const std::string &sql, const std::vector<std::string> &params,
                                    const std::vector<bool> &hasValue)
{
    if (!m_conn)
        throw PgError("no connection to PostgreSQL at " + m_displayName, {}, true);
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end()) {
        if (m_prepared.size() >= MaxPrepared)
            return exec(sql, params, hasValue);
        const std::string name = "keel" + std::to_string(m_prepared.size());
        checked(PQprepare(m_conn, name.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr));
        found = m_prepared.emplace(sql, name).first;
    }
    const std::vector<const char *> values = valuesOf(params, hasValue);
    return checked(PQexecPrepared(m_conn, found->second.c_str(), static_cast<int>(values.size()), values.data(),
                                  nullptr, nullptr, 0));
}

PgResult PgConnection::checked(pg_result *result)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail("PostgreSQL statement failed", result);
    return PgResult(result);
}

void PgConnection::fail(const std::string &what, pg_result *result)
{
    // The code is copied before the result that holds it is freed.
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlState = state ? state : "";
    std::string reason = trimmed(result ? PQresultErrorMessage(result) : nullptr);
    if (reason.empty())
        reason = trimmed(PQerrorMessage(m_conn));
    PQclear(result);
    // No code means libpq itself failed (the socket closed); class 08 and the
    // 57P shutdown codes are the server ending the connection.
    const bool lost = PQstatus(m_conn) != CONNECTION_OK || sqlState.empty() || sqlState.starts_with("08")
                      || sqlState.starts_with("57P");
    throw PgError(what + " (" + m_displayName + "): " + reason, sqlState, lost);
}
