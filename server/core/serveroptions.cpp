#include "server/core/serveroptions.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace {

bool number(const std::string &text, long long low, long long high, long long &value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

} // namespace

std::string ServerOptions::usage()
{
    return "usage: keelmon-server [options]\n"
           "  --port N              TCP port for requests (default 8899)\n"
           "  --discovery-port N    UDP port answering client discovery (default 8899)\n"
           "  --no-discovery        do not answer discovery\n"
           "  --data-port N         TCP port of the report program's data channel (default: not served)\n"
           "  --listen ADDRESS      IPv4 address to listen on (default 127.0.0.1; 0.0.0.0 for all)\n"
           "  --advertise HOST      address sent in discovery answers (default: the address asked)\n"
           "  --db PATH|URI         SQLite database file (default keelmon.db), or a PostgreSQL database\n"
           "                        as a libpq URI: postgresql://USER:PASSWORD@HOST:PORT/DATABASE\n"
           "  --history-days N      days of monitor history kept, older rows removed hourly (default 0: all)\n"
           "  --demo                fill a new database with a demo inventory\n"
           "  --admin-password PW   password of the administrator \"admin\" created in a new database\n"
           "                        (1 to 31 ASCII characters; default: random, printed once)\n"
           "  --threads N           worker threads (default 8)\n"
           "  --max-connections N   open connections kept at most (default 4096, lowered to fit the\n"
           "                        open-files limit); clients beyond it are answered busy\n"
           "  --request-timeout S   seconds a started request may take to arrive (default 30)\n"
           "  --idle-timeout M      minutes an unused connection stays open (default 120, at least 45)\n"
           "  --max-log-rows N      operation-log rows one query may return (default 100000)\n"
           "  --log-level LEVEL     error, warning, info or debug (default info)\n"
           "  --probe-port N        TCP port of the probe channel (default 8900, or a free one if taken)\n"
           "  --http-port N         TCP port of /health and /metrics (default 8901, or a free one if taken)\n"
           "  --http-listen ADDRESS address of the status endpoint (default 127.0.0.1)\n"
           "  --check-scope SCOPE   loopback (default: checks reach 127.0.0.0/8 only) or any\n"
           "  --check-threads N     checks running at once (default 16)\n"
           "  --check-timeout MS    time-out of one network check (default 5000)\n"
           "  --check-interval S    period of monitors without an Interval parameter (default 60)\n"
           "  --smtp HOST:PORT      send alert mail through this SMTP server (default: mail spool)\n"
           "  --spool-dir PATH      folder of alert mail without SMTP (default: spool beside the database)\n"
           "  --outbox-dir PATH     folder of short-message alerts (default: outbox beside the database)\n"
           "  --script-dir PATH     folder of alert scripts (default: none, script alerts fail)\n"
           "  --node NAME           this server's name among the nodes sharing a PostgreSQL database\n"
           "                        (default: host name and --port, as host:8899)\n"
           "  --lease-seconds S     how long a node holds its monitors without renewing; a node that\n"
           "                        stops answering loses them to the others after this (default 30)\n"
           "  --help                show this text\n";
}

bool ServerOptions::parse(const std::vector<std::string> &arguments, std::string &error, bool &help)
{
    help = false;
    struct Numeric
    {
        const char *name;
        long long low, high;
        std::function<void(long long)> store;
    };
    const Numeric numerics[] = {
        {"--port", 0, 65535, [&](long long v) { port = int(v); }},
        {"--discovery-port", 0, 65535, [&](long long v) { discoveryPort = int(v); }},
        {"--data-port", 0, 65535, [&](long long v) { dataPort = int(v); }},
        {"--threads", 1, 64, [&](long long v) { limits.workerThreads = int(v); }},
        {"--max-connections", 16, 100000, [&](long long v) { limits.maxConnections = std::size_t(v); }},
        {"--request-timeout", 1, 3600, [&](long long v) { limits.requestTimeout = std::chrono::seconds(v); }},
        {"--idle-timeout", 45, 7 * 24 * 60, [&](long long v) { limits.idleTimeout = std::chrono::minutes(v); }},
        {"--probe-port", 0, 65535, [&](long long v) { probePort = int(v); }},
        {"--http-port", 0, 65535, [&](long long v) { httpPort = int(v); }},
        {"--check-threads", 1, 256, [&](long long v) { checkThreads = int(v); }},
        {"--check-timeout", 10, 120000, [&](long long v) { checkTimeoutMs = int(v); }},
        {"--check-interval", 1, 86400, [&](long long v) { checkInterval = int(v); }},
        {"--max-log-rows", 1, 10000000, [&](long long v) { maxLogRows = std::size_t(v); }},
        {"--lease-seconds", 3, 3600, [&](long long v) { leaseSeconds = int(v); }},
        {"--history-days", 0, 100000, [&](long long v) { historyDays = int(v); }},
    };
    const std::pair<const char *, std::string *> texts[] = {
        {"--listen", &listen}, {"--advertise", &advertise}, {"--db", &database}, {"--admin-password", &adminPassword},
        {"--http-listen", &httpListen}, {"--check-scope", &checkScope}, {"--smtp", &smtp},
        {"--spool-dir", &spoolDir}, {"--outbox-dir", &outboxDir}, {"--script-dir", &scriptDir}, {"--node", &node}};

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        if (option == "--help" || option == "-h") {
            help = true;
            return true;
        }
        if (option == "--demo") {
            demo = true;
            continue;
        }
        if (option == "--no-discovery") {
            discovery = false;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            error = option + " needs a value (see --help)";
            return false;
        }
        const std::string &value = arguments[++i];
        bool known = false;
        for (const Numeric &numeric : numerics) {
            if (option != numeric.name)
                continue;
            long long parsed = 0;
            if (!number(value, numeric.low, numeric.high, parsed)) {
                error = option + " takes a whole number from " + std::to_string(numeric.low) + " to "
                        + std::to_string(numeric.high) + ", not \"" + value + "\"";
                return false;
            }
            numeric.store(parsed);
            known = true;
        }
        for (auto [name, target] : texts) {
            if (option == name) {
                *target = value;
                known = true;
            }
        }
        if (option == "--log-level") {
            known = serverlog::parseLevel(value, logLevel);
            if (!known) {
                error = "--log-level takes error, warning, info or debug, not \"" + value + "\"";
                return false;
            }
        }
        if (!known) {
            error = "unknown option " + option + " (see --help)";
            return false;
        }
    }
    if (adminPassword.size() > 31
        || std::any_of(adminPassword.begin(), adminPassword.end(), [](char c) { return c < 0x21 || c > 0x7e; })) {
        error = "--admin-password must be 1 to 31 printable ASCII characters without blanks";
        return false;
    }
    if (checkScope != "loopback" && checkScope != "any") {
        error = "--check-scope takes loopback or any, not \"" + checkScope + "\"";
        return false;
    }
    if (!smtp.empty()) {
        std::size_t colon = smtp.rfind(':');
        long long smtpPort = 0;
        if (colon == std::string::npos || colon == 0 || !number(smtp.substr(colon + 1), 1, 65535, smtpPort)) {
            error = "--smtp takes HOST:PORT with an IPv4 address, not \"" + smtp + "\"";
            return false;
        }
    }
    if (database.empty()) {
        error = "--db needs a file path or a postgresql:// URI";
        return false;
    }
    return true;
}
