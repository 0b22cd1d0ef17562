/*
 * Runs the command line program's watch against a simulated fleet, lets a real Prometheus scrape
 * it and checks that the metrics, the alert rules and the dashboard's queries fit together.
 * WatchedFleet prepares the clocks and the site folder, MetricsPort learns from the watch's output
 * where it listens, and ScrapeConfiguration points Prometheus there, so these steps must come in
 * that order. The answers are then read as JSON through small helpers that turn a missing part
 * into an empty result. Further tests run the checking tools on the ready-made files and try a
 * watch with a taken port and with an unusable address.
 */
#include "CliProcess.h"
#include "CliSite.h"
#include "FleetAgent.h"
#include "HttpGet.h"
#include "PromTool.h"
#include "PrometheusServer.h"
#include "ScrapeText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>

namespace {

const std::string Dist = PROMETHEUS_DIST_DIR;
constexpr int Clocks = 50;
// The clocks with a fault, as indexes from 0 into the fleet. Number turns them into labels: clock
// 7 is "1007". They must differ, as the test expects just one alarm from each.
constexpr int SilentClock = 7;
constexpr int UnsyncedClock = 13;
constexpr int LateClock = 21;
const std::string SyncState = ClockOid(10);
// A location that the text format must escape.
const std::string QuotedLocation = "三号楼\"东\\门\"";

std::string Number(int clock)
{
    return std::to_string(1000 + clock);
}

// Worked out from the index alone, so the test can compute it again from a scraped number. Clock 7
// gives 7 % 3 = 1 and 7 % 4 = 3, so 二号楼会议室. Clock 40 has the location with quotes and a backslash,
// which must survive the way through the text format and Prometheus.
std::string Location(int clock)
{
    if (clock == 40)
        return QuotedLocation;
    static const char *const buildings[] = {"一号楼", "二号楼", "三号楼"};
    static const char *const rooms[] = {"大厅", "机房", "走廊", "会议室"};
    return std::string(buildings[clock % 3]) + rooms[clock % 4];
}

std::string Floor(int clock)
{
    return std::to_string(clock % 5 + 1) + "层";
}

// The catalogue of the demo's rules: the clock's time within 2 s, synchronised, brightness 0 to 20.
XlsSheet RuledCatalogue()
{
    // The header row needs the extra column 告警条件, because each row below ends with its rule; an
    // empty text there means none. The OIDs go in without their first character, while ClockValues
    // uses them whole.
    XlsRow header = CatalogueHeader;
    header.push_back("告警条件");
    return {"Sheet1", {
        header,
        {1, "时钟时间", ClockOid(1).substr(1), "1.0", 20, "时差±2"},
        {2, "同步状态", SyncState.substr(1), "1.0", 10, "=已同步|同步中"},
        {3, "同步周期", ClockOid(18).substr(1), 1, 8, ""},
        {4, "亮度等级", ClockOid(21).substr(1), 1, 8, "0..20"},
    }};
}

// One line for each object of RuledCatalogue. An item added there needs its line here as well.
std::string ClockValues(int brightness)
{
    return ClockOid(1) + " d ro\n" + SyncState + " s ro 已同步\n" + ClockOid(18) + " i rw 60\n" + ClockOid(21)
        + " i rw " + std::to_string(brightness) + "\n";
}

// The watched site: fifty clocks of a fleet agent in three buildings, one silent, one that lost its
// synchronisation and one 90 s late.
struct WatchedFleet
{
    WatchedFleet()
        : Agent(Clocks, {ClockValues(5), ClockValues(12), ClockValues(20)})
    {
        // One fault for each kind of alarm: no answer gives 失联, 未同步 is not among the allowed
        // states, and -90 s is far outside 时差±2.
        Agent.SetSilent({SilentClock}, true);
        Agent.SetValue(UnsyncedClock, SyncState, "未同步");
        Agent.SetTimeOffset(LateClock, -90);
        XlsSheet inventory{"Sheet1", {InventoryHeader}};
        // Row i carries the address of agent clock i, so number, location and floor can all be
        // checked against the index.
        for (int i = 0; i < Clocks; ++i)
            inventory.Rows.push_back({i + 1, Agent.Peers()[static_cast<size_t>(i)], Number(i), Location(i), Floor(i),
                                      "", "数显", "SW-" + std::to_string(i % 4)});
        WriteXls(Site.File("基表.xls"), {inventory, ScheduleSheet({"083000"}, "records")});
        WriteXls(Site.File("ZZ.dat"), {RuledCatalogue(), TestButtons()});
        // The test looks for the 失联 alarm as soon as the first reading is in, so a single missed
        // reading has to be enough to raise it.
        std::ofstream(Site.File("clockadmin.ini")) << "SiteName=总部\nLostAfterReadings=1\nReadingConcurrency=64\n";
    }

    FleetAgent Agent;
    TemporaryFolder Site;
};

// The port of the watch's metrics, from its line "指标服务: http://127.0.0.1:PORT/metrics".
int MetricsPort(const CCliProcess &watcher)
{
    // Stays 0 when the line does not appear before the wait ends; callers check for that and show
    // the watch's output.
    int port = 0;
    WaitFor([&] {
        const std::string out = watcher.Out();
        const size_t at = out.find("指标服务: http://127.0.0.1:");
        if (at != std::string::npos)
            port = std::atoi(out.c_str() + at + std::string("指标服务: http://127.0.0.1:").size());
        return port > 0;
    });
    return port;
}

// Scraping and evaluating every second keeps the waits in the test short. The job name is also
// what the test's first query selects by.
std::string ScrapeConfiguration(int metricsPort)
{
    return "global:\n"
           "  scrape_interval: 1s\n"
           "  evaluation_interval: 1s\n"
           "rule_files:\n"
           "  - "
        + Dist + "/clockadmin-rules.yml\n"
        + "scrape_configs:\n"
          "  - job_name: clockadmin\n"
          "    static_configs:\n"
          "      - targets: ['127.0.0.1:"
        + std::to_string(metricsPort) + "']\n";
}

// A missing or mistyped key gives an empty object or array in Qt, so an answer without a result,
// an error included, comes back as an empty array.
QJsonArray Result(const QJsonObject &answer)
{
    return answer["data"].toObject()["result"].toArray();
}

std::string Text(const QJsonValue &value)
{
    return value.toString().toStdString();
}

std::string Json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The number a one-sample vector holds; NaN when the answer is none.
double Scalar(const QJsonObject &answer)
{
    const QJsonArray result = Result(answer);
    // NaN equals nothing and is less than nothing, so a wait on a value goes on and an EXPECT_EQ
    // or EXPECT_LT fails instead of passing by chance.
    if (result.size() != 1)
        return std::nan("");
    // A sample is a pair of time and value, the value written as text, hence element 1 and the
    // conversion.
    return std::stod(Text(result[0].toObject()["value"].toArray()[1]));
}

// The alerts whose expression holds now, pending or firing: "alertname number".
std::set<std::string> ActiveAlerts(const CPrometheusServer &prometheus)
{
    std::set<std::string> alerts;
    for (const QJsonValue &alert : prometheus.Api("alerts")["data"].toObject()["alerts"].toArray()) {
        const QJsonObject labels = alert.toObject()["labels"].toObject();
        alerts.insert(Text(labels["alertname"]) + " " + Text(labels["number"]));
    }
    return alerts;
}

// The range of a graph of the last minute, up to now to the millisecond (a scrape of this second is in).
std::string LastMinute()
{
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Adding 1000 and dropping the first digit keeps the leading zeros: 42 ms becomes 1042, then
    // "042". Without that, 42 ms would read as .42 s.
    const auto seconds = [](long long milliseconds) {
        return std::to_string(milliseconds / 1000) + "." + std::to_string(1000 + milliseconds % 1000).substr(1);
    };
    return "start=" + seconds(now - 60000) + "&end=" + seconds(now) + "&step=5";
}

struct PanelQuery
{
    std::string Panel;
    std::string Expression;
    bool Range = false;
};

// Every query of the dashboard's panels, the variable $site taken as Grafana's "All" gives it.
std::vector<PanelQuery> DashboardQueries(const QJsonObject &dashboard)
{
    std::vector<PanelQuery> queries;
    for (const QJsonValue &panel : dashboard["panels"].toArray()) {
        for (const QJsonValue &target : panel.toObject()["targets"].toArray()) {
            std::string expression = Text(target.toObject()["expr"]);
            // The loop ends because the replacement holds no "$site" itself. A matcher =~"$site"
            // becomes =~".*", which fits every site.
            for (size_t at; (at = expression.find("$site")) != std::string::npos;)
                expression.replace(at, 5, ".*");
            queries.push_back({Text(panel.toObject()["title"]), expression, target.toObject()["range"].toBool()});
        }
    }
    return queries;
}

} // namespace

TEST(Prometheus, ScrapesTheWatchOfFiftyClocksAndItsRulesAndEveryDashboardQuerySeeThem)
{
    // Declared first and so destroyed last: the agent and the site's files outlast the watch and
    // Prometheus, which use them.
    WatchedFleet fleet;
    // Port 0 lets the system choose a free one, so the test does not depend on a fixed port; the
    // real one is read from the output.
    CCliProcess watcher({"watch", "--interval", "10", "--metrics", "0"}, fleet.Site.Path());
    const int metricsPort = MetricsPort(watcher);
    ASSERT_GT(metricsPort, 0) << watcher.Out() << watcher.Err();
    CPrometheusServer prometheus(ScrapeConfiguration(metricsPort));
    ASSERT_TRUE(prometheus.WaitUntilReady()) << prometheus.Log();

    // Prometheus has the first reading once it holds a series for every clock.
    const std::string everyClock = "count(clockadmin_clock_up{site=\"总部\", job=\"clockadmin\"})";
    // Before the first reading is scraped, count() gives no sample at all and Scalar returns NaN,
    // so the wait simply goes on.
    ASSERT_TRUE(WaitFor([&] { return Scalar(prometheus.Query(everyClock)) == Clocks; }, std::chrono::seconds(120)))
        << Json(prometheus.Query(everyClock)) << watcher.Out() << prometheus.Log();

    const QJsonArray up = Result(prometheus.Query("clockadmin_clock_up"));
    ASSERT_EQ(up.size(), Clocks);
    std::set<std::string> numbers;
    for (const QJsonValue &series : up) {
        const QJsonObject metric = series.toObject()["metric"].toObject();
        // Results come in no promised order, so the clock is found from its label: "1007" is clock
        // 7.
        const int clock = std::stoi(Text(metric["number"])) - 1000;
        numbers.insert(Text(metric["number"]));
        EXPECT_EQ(Text(metric["site"]), "总部");
        EXPECT_EQ(Text(metric["location"]), Location(clock));
        EXPECT_EQ(Text(metric["floor"]), Floor(clock));
        EXPECT_EQ(Text(metric["ip"]), fleet.Agent.Peers()[static_cast<size_t>(clock)]);
        EXPECT_EQ(Text(series.toObject()["value"].toArray()[1]), clock == SilentClock ? "0" : "1") << clock;
    }
    // Fifty series with fifty different numbers: no clock is missing and none is there twice.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(Clocks));
    EXPECT_EQ(Scalar(prometheus.Query("clockadmin_reading_unknown")), 1);
    EXPECT_EQ(Scalar(prometheus.Query("clockadmin_clock_value{number=\"1004\", item=\"亮度等级\"}")), 12);
    // Whole seconds and the time a reading takes can shift the offset a little from -90, so 2 s of
    // leeway are left. Clock 0, which is on time, gets the same leeway around zero.
    EXPECT_LT(Scalar(prometheus.Query("clockadmin_clock_time_offset_seconds{number=\"" + Number(LateClock) + "\"}")),
              -88);
    EXPECT_LT(std::abs(Scalar(prometheus.Query("clockadmin_clock_time_offset_seconds{number=\"1000\"}"))), 2);

    // The watch's alarms: 失联 for the silent clock, 同步状态 for the one that lost its synchronisation.
    const QJsonArray alarms = Result(prometheus.Query("clockadmin_alarm_active == 1"));
    std::set<std::string> raised;
    for (const QJsonValue &series : alarms) {
        const QJsonObject metric = series.toObject()["metric"].toObject();
        raised.insert(Text(metric["number"]) + " " + Text(metric["item"]) + " " + Text(metric["rule"]));
    }
    // The lost clock's alarm has no rule, so its text ends in a space: "1007 失联 ".
    EXPECT_EQ(raised,
              (std::set<std::string>{Number(SilentClock) + " 失联 ", Number(UnsyncedClock) + " 同步状态 =已同步|同步中",
                                     Number(LateClock) + " 时钟时间 时差±2"}));
    EXPECT_EQ(Scalar(prometheus.Query("clockadmin_alarm_acknowledged{number=\"" + Number(UnsyncedClock) + "\"}")), 0);

    // The ready-made rules hold for exactly those clocks (pending: their "for" has not passed yet), and
    // every rule evaluates without error.
    const std::set<std::string> expected = {"ClockadminClockDown " + Number(SilentClock),
                                            "ClockadminSyncLost " + Number(UnsyncedClock),
                                            "ClockadminTimeOffset " + Number(LateClock),
                                            "ClockadminAlarmUnacknowledged " + Number(SilentClock),
                                            "ClockadminAlarmUnacknowledged " + Number(UnsyncedClock),
                                            "ClockadminAlarmUnacknowledged " + Number(LateClock)};
    // Polled, as the rules need an evaluation after the scrape that brought the alarms. The sets
    // must be equal, so an alert for a healthy clock fails this too.
    EXPECT_TRUE(WaitFor([&] { return ActiveAlerts(prometheus) == expected; }, std::chrono::seconds(60)))
        << Json(prometheus.Api("alerts"));
    // A faulty rule that never fires would not show among the alerts, so each rule's own health is
    // checked. The count keeps the loops from passing on an empty answer and must follow changes
    // to the rule file.
    size_t rules = 0;
    for (const QJsonValue &group : prometheus.Api("rules")["data"].toObject()["groups"].toArray()) {
        for (const QJsonValue &rule : group.toObject()["rules"].toArray()) {
            ++rules;
            EXPECT_EQ(Text(rule.toObject()["health"]), "ok") << Json(rule.toObject());
        }
    }
    EXPECT_EQ(rules, 6u);

    // Every panel of the dashboard finds series, and its variable its sites.
    QFile file(QString::fromStdString(Dist + "/clockadmin-dashboard.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject dashboard = QJsonDocument::fromJson(file.readAll()).object();
    const std::vector<PanelQuery> queries = DashboardQueries(dashboard);
    ASSERT_GE(queries.size(), 10u);
    for (const PanelQuery &query : queries) {
        // DashboardQueries replaces $site only. The one dollar allowed to remain is $1, a capture
        // group as label_replace uses it; "$10" or a new dashboard variable fails here with its
        // name, rather than as an unclear query error.
        EXPECT_FALSE(QRegularExpression(R"(\$(?!1\b))").match(QString::fromStdString(query.Expression)).hasMatch())
            << query.Panel << ": a variable the test does not know: " << query.Expression;
        // Asked the way the panel asks: over the last minute at steps of 5 s, or for the present
        // moment.
        const QJsonObject answer = query.Range
            ? prometheus.Api("query_range?query=" + UrlEncoded(query.Expression) + "&" + LastMinute())
            : prometheus.Query(query.Expression);
        EXPECT_EQ(Text(answer["status"]), "success") << query.Panel << ": " << query.Expression << "\n" << Json(answer);
        // A query for a metric that does not exist succeeds with nothing in it, so success alone
        // would not reveal a misspelt name.
        EXPECT_FALSE(Result(answer).isEmpty()) << query.Panel << ": " << query.Expression << "\n" << Json(answer);
    }
    for (const QJsonValue &variable : dashboard["templating"].toObject()["list"].toArray()) {
        const std::string definition = Text(variable.toObject()["definition"]);
        if (definition.empty())
            continue;
        // label_values(EXPRESSION, LABEL)
        const size_t comma = definition.rfind(',');
        // "label_values(" is 13 characters long. The last comma is taken because the expression
        // may hold commas between its own labels. For label_values(clockadmin_clock_up, site) the
        // comma is at 32, which leaves the 19 characters of clockadmin_clock_up.
        const std::string expression = definition.substr(13, comma - 13);
        const QJsonArray found = Result(prometheus.Query(expression));
        // There is one site, so the expression must give a single series; several would offer the
        // same site more than once.
        ASSERT_EQ(found.size(), 1) << definition;
        EXPECT_EQ(Text(found[0].toObject()["metric"].toObject()["site"]), "总部") << definition;
    }

    // What Prometheus scraped passes its own linter.
    const HttpReply scrape = HttpGet(metricsPort, "/metrics");
    ASSERT_EQ(scrape.Status, 200);
    const ToolRun checked = CheckMetrics(scrape.Body);
    EXPECT_EQ(checked.Status, 0) << checked.Output;

    // Ending the watch with SIGTERM is an orderly stop: status 0 and nothing on standard error
    // from the whole run.
    watcher.Signal(SIGTERM);
    EXPECT_EQ(watcher.Wait(), 0) << watcher.Err();
    EXPECT_EQ(watcher.Err(), "");
}

TEST(Prometheus, TheReadyMadePartsPassPrometheusAndAlertmanagersOwnChecks)
{
    const struct
    {
        const char *Program;
        std::vector<std::string> Arguments;
    } checks[] = {
        {"promtool", {"check", "rules", Dist + "/clockadmin-rules.yml"}},
        {"promtool", {"test", "rules", Dist + "/clockadmin-rules.test.yml"}},
        {"promtool", {"check", "config", Dist + "/prometheus.yml"}},
        {"amtool", {"check-config", Dist + "/alertmanager.yml"}},
    };
    // The exit status and the word SUCCESS are both asked for, so a tool that ends well without
    // reporting a completed check does not pass.
    for (const auto &check : checks) {
        const ToolRun run = RunTool(check.Program, check.Arguments);
        EXPECT_EQ(run.Status, 0) << check.Program << " " << check.Arguments[0] << " " << check.Arguments[1] << "\n"
                                 << run.Output;
        EXPECT_NE(run.Output.find("SUCCESS"), std::string::npos) << run.Output;
    }
}

TEST(Prometheus, AWatchWhoseMetricsPortIsTakenDoesNotStartAndABadAddressIsAUsageError)
{
    WatchedFleet fleet;
    // The address and port form of the option, where the test above gives the port alone; 0 again
    // means any free port.
    CCliProcess first({"watch", "--interval", "10", "--metrics", "127.0.0.1:0"}, fleet.Site.Path());
    const int port = MetricsPort(first);
    ASSERT_GT(port, 0) << first.Out() << first.Err();

    // Another site's watch on the same port.
    TemporaryFolder other;
    // The copy has a folder and a log of its own, so the port is the only thing the two watches
    // compete for.
    for (const char *file : {"基表.xls", "ZZ.dat", "clockadmin.ini"})
        std::filesystem::copy_file(fleet.Site.File(file), other.File(file));
    // The first watch still runs and holds the port. This one must end by itself with status 1,
    // giving the reason both on standard error and in its own site's log.
    const CliResult taken = RunCli({"watch", "--metrics", std::to_string(port)}, other.Path());
    EXPECT_EQ(taken.Status, 1);
    const std::string reason = "监视无法启动: 指标服务无法在 127.0.0.1:" + std::to_string(port)
        + " 上监听：端口已被占用";
    EXPECT_NE(taken.Err.find(reason + "\n"), std::string::npos) << taken.Err;
    EXPECT_NE(FileText(other.File("clockadmin.log")).find(reason), std::string::npos);

    // A host name is refused even where it would resolve to 127.0.0.1. Status 2 sets a wrong
    // option apart from a start that failed, which gives 1.
    const CliResult bad = RunCli({"watch", "--metrics", "localhost:9464"}, other.Path());
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(
        bad.Err.find("--metrics: 指标地址“localhost:9464”无法使用：地址应为 IPv4 地址（如 127.0.0.1 或 0.0.0.0）"),
        std::string::npos)
        << bad.Err;

    // The first watch must have come through the other's attempt unharmed and still stop in order.
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0) << first.Err();
}
