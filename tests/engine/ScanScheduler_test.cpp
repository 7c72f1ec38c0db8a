// The scan scheduler with a scripted sensor and a clock the test moves: how
// many probes run, in what order, when targets are due, and what the event
// sink and the database receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "engine/ScanScheduler.h"
#include "engine/probe_worker_count.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScanEventRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

namespace {

using qv::test::FakeSensor;
using qv::test::LogCapture;
using qv::test::ManualClock;
using qv::test::ScanEventRecorder;
using qv::test::waitFor;

Service icmp() { return Service("Ping", Protocol::ICMP, 0, false); }

Service tcp(std::uint16_t port) { return Service("TCP " + std::to_string(port), Protocol::TCP, port, false); }

// A scan period of 0 leaves the target on the global period from the configuration.
Target makeTarget(const std::string& hostname, std::vector<Service> services, std::int32_t scanPeriod = 0) {
    Target target;
    target.hostname = hostname;
    target.services = std::move(services);
    target.scanPeriod = scanPeriod;
    return target;
}

std::string host(int n) { return "host" + std::to_string(n); }

// The scheduler runs on its own threads, and the test steers it from outside: the sensor can hold
// probes in flight, the clock moves when told to, and events pile up until the test thread
// delivers them. Tests therefore wait for a state to be reached, through the sensor, the log or
// the recorder, instead of sleeping for a fixed time.
class ScanSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearStore();
        // The log is shared by the whole process, and many tests count exact lines in it, so lines
        // of earlier tests must be gone.
        log().clear();
        recorder.takeResults = [this] { return scheduler->takeResults(); };
    }

    void TearDown() override {
        sensor->release();  // a failed test may leave probes held, which stop would wait for
        scheduler.reset();
        clearStore();
    }

    static void clearStore() {
        TargetStore& store = TargetStore::instance();
        while (!store.targets().empty()) store.removeTarget(0);
    }
    static void add(const Target& target) { TargetStore::instance().addTarget(target); }
    static LogCapture& log() { return LogCapture::instance(); }

    // Zero workers selects the machine's default count, and a null sink or database leaves that
    // output out. The scheduler is created but not started, so a test can check the state before
    // start.
    void make(unsigned workers, wxEvtHandler* sink, std::shared_ptr<DatabaseManager> database = nullptr) {
        scheduler = std::make_unique<ScanScheduler>(config, std::move(database), sink, sensor, workers, clock);
    }
    void startWith(unsigned workers) {
        make(workers, &recorder);
        scheduler->start();
    }

    // Delivers the queued events until the condition holds (or ten seconds pass).
    bool deliverUntil(const std::function<bool()>& condition) {
        // The events are delivered before the condition is checked, so the condition sees what has
        // just arrived. Both run on the test thread.
        return waitFor([&] {
            recorder.deliver();
            return condition();
        });
    }
    // The count is the total since the test began, not since the last call: waiting for the second
    // pass takes 2.
    bool passesFinished(std::size_t count) {
        return deliverUntil([&] { return recorder.count('F') >= count; });
    }

    // Returns once the scheduler has run a whole tick that began after this
    // call: the clock is read once per tick.
    void waitForWholeTick() {
        // Two reads are needed. If 10 reads have happened, the tick of read 10 may still be
        // running and may have missed a change made just now. Read 11 opens a tick that sees the
        // change, and read 12 shows that this tick has ended.
        const std::uint64_t target = clock->reads() + 2;
        ASSERT_TRUE(waitFor([&] { return clock->reads() >= target; }));
    }

    // Counts lines equal to the whole message, so the expected text must include any numbers in
    // it.
    static std::size_t logged(LogLevel level, const std::string& message) {
        const auto lines = log().messages(level);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), message));
    }
    static std::size_t passStarts() {
        std::size_t n = 0;
        // Matches by prefix, because the line goes on with the number of probes in the pass.
        for (const std::string& line : log().messages(LogLevel::Info))
            n += line.rfind("Scan scheduler: scan pass starting", 0) == 0 ? 1 : 0;
        return n;
    }

    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    std::shared_ptr<FakeSensor> sensor = std::make_shared<FakeSensor>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ScanEventRecorder recorder;  // outlives the scheduler, which queues to it
    std::unique_ptr<ScanScheduler> scheduler;
};

TEST(ProbeWorkerCountTest, TwiceTheProcessorsClampedToFourToSixteen) {
    const struct {
        unsigned processors;
        unsigned workers;
    } cases[] = {
        {0, 4},
        {1, 4},
        {2, 4},
        {3, 6},
        {7, 14},
        {8, 16},
        {12, 16},
        {UINT_MAX, 16},
        // Doubled as they are, these would wrap to 0 and to 10, which the
        // clamp turns into 4 and 10: only the guard against overflow gives 16.
        {UINT_MAX / 2 + 1, 16},
        {UINT_MAX / 2 + 6, 16},
    };
    for (const auto& c : cases) EXPECT_EQ(probeWorkerCount(c.processors), c.workers) << c.processors;
}

TEST_F(ScanSchedulerTest, StartsTheMachinesWorkerCountByDefault) {
    const unsigned expected = probeWorkerCount();
    // Twenty hosts exceed the maximum of 16 workers, and a host gets one probe at a time, so there
    // is enough work to occupy each worker at once.
    for (int i = 0; i < 20; ++i) add(makeTarget(host(i), {icmp()}));
    sensor->hold();
    startWith(0);
    ASSERT_TRUE(waitFor([&] { return sensor->running() == expected; }));
    sensor->release();
    ASSERT_TRUE(passesFinished(1));
    // The wait above shows that the count is reached; the maximum shows that it was not exceeded
    // after the release either.
    EXPECT_EQ(sensor->maxRunning(), expected);
    EXPECT_EQ(logged(LogLevel::Info, "Scan scheduler started with " + std::to_string(expected) + " probe workers"), 1u);
}

TEST_F(ScanSchedulerTest, TenHostsOnFourWorkersMakeOnePassWithOneStartAndOneFinish) {
    for (int i = 0; i < 10; ++i) add(makeTarget(host(i), {icmp()}));
    // The disabled target and the one without services add no probes, so the pass still counts 10.
    Target disabled = makeTarget("disabled", {icmp()});
    disabled.enabled = false;
    add(disabled);
    add(makeTarget("no-services", {}));
    // Holding the probes keeps four workers busy at the same moment. Without it, quick probes
    // might finish before the fourth one starts.
    sensor->hold();
    startWith(4);
    ASSERT_TRUE(waitFor([&] { return sensor->running() == 4; }));
    sensor->release();
    ASSERT_TRUE(passesFinished(1));

    EXPECT_EQ(sensor->maxRunning(), 4u);
    EXPECT_EQ(recorder.count('S'), 1u);
    EXPECT_EQ(recorder.sequence.front(), 'S');
    EXPECT_EQ(recorder.sequence.back(), 'F');
    // Every result was handed over before the pass's finished event.
    EXPECT_EQ(recorder.results.size(), 10u);
    EXPECT_EQ(sensor->callCount(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sensor->callsFor(host(i)).size(), 1u) << host(i);
    EXPECT_TRUE(sensor->callsFor("disabled").empty());
    EXPECT_TRUE(sensor->callsFor("no-services").empty());
    EXPECT_EQ(logged(LogLevel::Info, "Scan scheduler: scan pass starting (10 probes)"), 1u);
    EXPECT_EQ(logged(LogLevel::Info, "Scan scheduler: scan pass complete"), 1u);
    for (int id : recorder.ids) EXPECT_EQ(id, 0);
}

TEST_F(ScanSchedulerTest, ABusyHostRunsOneProbeAtATimeAndIsSkippedWhileItHasProbesPending) {
    add(makeTarget("slow", {tcp(1), tcp(2), tcp(3)}));
    sensor->hold();
    startWith(4);
    // Four workers are available, yet the host's other two probes have to wait for the first.
    ASSERT_TRUE(waitFor([&] { return sensor->running() == 1; }));

    // Its period elapses while its probes are pending: skipped, and still due.
    clock->advanceSeconds(60);
    ASSERT_TRUE(waitFor([&] {
        return logged(LogLevel::Debug, "Scan scheduler: slow still has probes pending, skipping this tick") > 0;
    }));
    // At least one further tick has passed by now, and the idle workers still have not taken a
    // second probe of this host.
    EXPECT_EQ(sensor->running(), 1u);
    sensor->release();
    ASSERT_TRUE(passesFinished(1));

    // Due since the skipped tick, so queued again without more time passing.
    ASSERT_TRUE(waitFor([&] { return sensor->callCount() == 6; }));
    ASSERT_TRUE(passesFinished(2));
    const auto calls = sensor->callsFor("slow");
    ASSERT_EQ(calls.size(), 6u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Six calls over two passes give the ports 1, 2, 3, 1, 2, 3, so each pass keeps the order
        // of the target's services.
        EXPECT_EQ(calls[i].port, i % 3 + 1) << "queuing order";
        if (i > 0) {
            // Start and end are compared as strictly increasing marks: a probe may begin only
            // after the previous one of the host has ended.
            EXPECT_LT(calls[i - 1].endedAt, calls[i].startedAt) << "two probes of one host overlapped";
        }
    }
    EXPECT_EQ(sensor->maxRunningPerHost(), 1u);
}

TEST_F(ScanSchedulerTest, ASlowHostDoesNotHoldUpTheOthers) {
    add(makeTarget("slow", {tcp(1), tcp(2), tcp(3)}));
    add(makeTarget("quick", {tcp(1), tcp(2), tcp(3)}));
    // Holds this one host, so one of the two workers is stuck and the other has to get through all
    // of the quick host's probes.
    sensor->hold("slow");
    startWith(2);
    ASSERT_TRUE(waitFor([&] {
        const auto quick = sensor->callsFor("quick");
        // An end mark of 0 means the probe is still running, so this waits for the third one to
        // end, not just to start.
        return quick.size() == 3 && quick.back().endedAt != 0;
    }));
    // The slow host's remaining probes have not started, because its first one is still held.
    EXPECT_EQ(sensor->callsFor("slow").size(), 1u);
    EXPECT_EQ(recorder.count('F'), 0u);
    sensor->release();
    ASSERT_TRUE(passesFinished(1));
    EXPECT_EQ(sensor->callsFor("slow").size(), 3u);
}

// Pairs a target's own period with the global one and gives the period that should result.
struct PeriodCase {
    std::int32_t targetPeriod;  // seconds, 0 = the global one
    int globalPeriod;           // seconds
    std::int64_t expected;      // seconds
};

class ScanSchedulerPeriodTest : public ScanSchedulerTest, public ::testing::WithParamInterface<PeriodCase> {};

// Each round stops one second short of the period, checks that nothing was queued, and then adds
// the missing second. For a target period of 15 that means no pass after 14 seconds and one after
// 15, although the global period is 60.
TEST_P(ScanSchedulerPeriodTest, ATargetIsQueuedAtStartAndThenOncePerPeriod) {
    const PeriodCase& c = GetParam();
    config->setScanPeriod(c.globalPeriod);
    add(makeTarget("h", {icmp()}, c.targetPeriod));
    startWith(2);
    ASSERT_TRUE(passesFinished(1));

    for (std::size_t pass = 2; pass <= 3; ++pass) {
        clock->advanceSeconds(c.expected - 1);
        // Without this wait the count could be checked before the scheduler has looked at the new
        // time, and a pass queued too early would go unnoticed.
        waitForWholeTick();
        EXPECT_EQ(passStarts(), pass - 1) << "queued a second early";
        clock->advanceSeconds(1);
        ASSERT_TRUE(passesFinished(pass));
    }
    // One probe at the start and one for each of the two further periods.
    EXPECT_EQ(sensor->callCount(), 3u);
}

// The last case has a negative target period, which falls back to the global one just like 0.
INSTANTIATE_TEST_SUITE_P(Periods, ScanSchedulerPeriodTest,
                         ::testing::Values(PeriodCase{0, 60, 60}, PeriodCase{15, 60, 15}, PeriodCase{0, 30, 30},
                                           PeriodCase{-5, 45, 45}));

// Due times follow elapsed time, while results are stamped with wall time. The manual clock can
// move the wall time alone with stepWallSeconds, or both together with advanceSeconds.
TEST_F(ScanSchedulerTest, StepsOfTheWallClockNeitherStopNorFloodProbing) {
    add(makeTarget("h", {icmp()}));  // the global 60 s
    startWith(2);
    ASSERT_TRUE(passesFinished(1));

    clock->stepWallSeconds(-3600);  // the clock is set back an hour
    // If due times followed the wall clock, the target would now be 3540 seconds short of the time
    // of its first pass and would stay silent for about an hour.
    clock->advanceSeconds(60);
    ASSERT_TRUE(passesFinished(2));

    clock->stepWallSeconds(86400);  // and then a day forward
    waitForWholeTick();
    // A day forward would make the target long overdue by wall time, yet no third pass may start
    // before another 60 seconds have elapsed.
    EXPECT_EQ(passStarts(), 2u);
    clock->advanceSeconds(60);
    ASSERT_TRUE(passesFinished(3));

    // The results still carry the wall time of their tick.
    ASSERT_EQ(recorder.results.size(), 3u);
    const std::int64_t start = ManualClock::kStartUnixSeconds;
    EXPECT_EQ(recorder.results[0].scannedAt, start);
    EXPECT_EQ(recorder.results[1].scannedAt, start - 3600 + 60);
    // The steps add up: an hour back, a day forward and two periods of 60 seconds put the last
    // result 82920 seconds after the start.
    EXPECT_EQ(recorder.results[2].scannedAt, start - 3600 + 60 + 86400 + 60);
}

TEST_F(ScanSchedulerTest, RequestScanNowQueuesEveryEnabledTargetAgainRegardlessOfItsPeriod) {
    add(makeTarget("a", {icmp()}, 600));
    add(makeTarget("b", {icmp(), tcp(22)}));
    Target disabled = makeTarget("disabled", {icmp()});
    disabled.enabled = false;
    add(disabled);
    startWith(2);
    ASSERT_TRUE(passesFinished(1));
    // The clock does not move between the passes, so neither the 600 seconds of the first target
    // nor the global period of the second has elapsed.
    scheduler->requestScanNow();
    ASSERT_TRUE(passesFinished(2));
    EXPECT_EQ(sensor->callsFor("a").size(), 2u);
    // Two services probed in two passes.
    EXPECT_EQ(sensor->callsFor("b").size(), 4u);
    EXPECT_TRUE(sensor->callsFor("disabled").empty());
    EXPECT_EQ(recorder.count('S'), 2u);
}

TEST_F(ScanSchedulerTest, StartAndFinishOfConsecutivePassesArriveInOrder) {
    for (int i = 0; i < 8; ++i) add(makeTarget(host(i), {icmp()}));
    startWith(4);
    // Asking again and again makes passes begin the moment the last one ends.
    ASSERT_TRUE(waitFor(
        [&] {
            // Called on each poll, so a request is usually waiting when a pass ends. This puts the
            // finish of one pass and the start of the next as close together as possible, where
            // they could be swapped.
            scheduler->requestScanNow();
            recorder.deliver();
            return recorder.count('F') >= 60;
        },
        std::chrono::seconds(60)));
    scheduler->stop();
    // Events queued after the last poll are still waiting, so one more delivery after the stop
    // completes the sequence.
    recorder.deliver();

    // Each pass: its start, results events, its finish; the last may be cut off by the stop.
    static const std::regex passes("^(SR*F)*(SR*)?$");
    // A sequence such as SRRFSR matches, while SSRF or SRSF does not. The number of R events is
    // left open, because several results may share one.
    EXPECT_TRUE(std::regex_match(recorder.sequence, passes)) << recorder.sequence;
}

TEST_F(ScanSchedulerTest, ResultsWaitingForTheSinkComeWithOneEventAndInArrivalOrder) {
    recorder.takeResults = nullptr;  // the sink is busy: nobody takes the results
    for (int i = 0; i < 5; ++i) add(makeTarget(host(i), {icmp()}));
    // With a single worker the results arrive in queuing order, which the check of the host names
    // below relies on.
    startWith(1);
    ASSERT_TRUE(passesFinished(1));
    // Five results wait, but only the first one queued an event.
    EXPECT_EQ(recorder.sequence, "SRF");

    std::vector<ScanResult> taken = scheduler->takeResults();
    ASSERT_EQ(taken.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(taken[i].hostname, host(i));
    // Taking the results empties the list, so a second call returns nothing until new ones arrive.
    EXPECT_TRUE(scheduler->takeResults().empty());

    // Once taken, the next result queues a new event.
    scheduler->requestScanNow();
    ASSERT_TRUE(passesFinished(2));
    EXPECT_EQ(recorder.sequence, "SRFSRF");
    EXPECT_EQ(scheduler->takeResults().size(), 5u);
}

TEST_F(ScanSchedulerTest, EachProtocolReachesItsProbeAndTheOutcomeBecomesTheResult) {
    Service http = makeHttpProbeService("Web", 8080, 200);
    Service https = makeHttpsProbeService("Secure", 8443, 301);
    Target target = makeTarget("h", {icmp(), tcp(22), Service("DNS", Protocol::UDP, 53, false), http, https});
    // The override is looked up by service name and replaces the 200 of the Web service with 204;
    // the Secure service keeps its 301.
    target.httpProbeOverrides["Web"].expectedStatus = 204;
    add(target);
    ProbeResult scripted;
    scripted.status = ProbeStatus::Refused;
    scripted.latencyMs = 42;
    scripted.details = "HTTP:404";
    sensor->script("h", scripted);
    // One worker makes the calls and the results follow the order of the services, so the same
    // index can be used for both below.
    startWith(1);
    ASSERT_TRUE(passesFinished(1));

    const auto calls = sensor->calls();
    ASSERT_EQ(calls.size(), 5u);
    const struct {
        Protocol protocol;
        std::uint16_t port;
        std::int32_t expectedStatus;
    } expected[] = {{Protocol::ICMP, 0, -1},
                    {Protocol::TCP, 22, -1},
                    {Protocol::UDP, 53, -1},
                    {Protocol::HTTP, 8080, 204},
                    {Protocol::HTTPS, 8443, 301}};
    ASSERT_EQ(recorder.results.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].protocol, expected[i].protocol);
        EXPECT_EQ(calls[i].host, "h");
        EXPECT_EQ(calls[i].port, expected[i].port);
        // The fake sensor records -1 for the protocols that take no expected status.
        EXPECT_EQ(calls[i].expectedStatus, expected[i].expectedStatus);
        EXPECT_EQ(calls[i].timeoutMs, 5000);

        const ScanResult& result = recorder.results[i];
        EXPECT_EQ(result.hostname, "h");
        EXPECT_EQ(result.svcName, target.services[i].name);
        EXPECT_EQ(result.protocol, expected[i].protocol);
        EXPECT_EQ(result.port, expected[i].port);
        EXPECT_EQ(result.status, ProbeStatus::Refused);
        EXPECT_EQ(result.latencyMs, 42);
        EXPECT_EQ(result.details, "HTTP:404");
        EXPECT_EQ(result.scannedAt, ManualClock::kStartUnixSeconds);
    }
    // The log gives the status as a number; Refused appears as 2.
    EXPECT_EQ(logged(LogLevel::Info, "Scan probe: h / TCP 22 => status=2 latency=42 ms"), 1u);
}

TEST_F(ScanSchedulerTest, ATargetWithoutHostnameIsProbedAtItsAddressAndReportedUnderTheEmptyName) {
    Target target = makeTarget("", {icmp()});
    // With an empty hostname the address is what gets probed, while the result keeps the empty
    // name and not the address.
    target.ipAddress = "127.0.0.9";
    add(target);
    startWith(1);
    ASSERT_TRUE(passesFinished(1));
    ASSERT_EQ(sensor->callCount(), 1u);
    EXPECT_EQ(sensor->calls()[0].host, "127.0.0.9");
    ASSERT_EQ(recorder.results.size(), 1u);
    EXPECT_EQ(recorder.results[0].hostname, "");
}

TEST_F(ScanSchedulerTest, ATargetRemovedAfterQueuingIsStillProbedAsItWas) {
    add(makeTarget("gone", {tcp(1), tcp(2)}));
    sensor->hold();
    startWith(2);
    // Once the first probe runs, the target's tasks are queued, so emptying the store now hits a
    // pass in progress.
    ASSERT_TRUE(waitFor([&] { return sensor->running() == 1; }));
    clearStore();
    sensor->release();
    ASSERT_TRUE(passesFinished(1));
    ASSERT_EQ(sensor->callsFor("gone").size(), 2u);
    // The second probe starts after the target has left the store, so its port must come from what
    // was queued and not from a new lookup.
    EXPECT_EQ(sensor->callsFor("gone")[1].port, 2);
}

TEST_F(ScanSchedulerTest, StopDropsQueuedTasksLetsRunningProbesFinishAndSendsNoFinish) {
    auto database = std::make_shared<DatabaseManager>();
    ASSERT_TRUE(database->open((qv::test::makeTempDir("db") / "quorvantile.db").string()));
    ASSERT_TRUE(database->initialize());
    for (int i = 0; i < 6; ++i) add(makeTarget(host(i), {icmp()}));
    // Nobody takes the results, so they stay with the scheduler and can be counted after the stop.
    recorder.takeResults = nullptr;
    sensor->hold();
    make(2, &recorder, database);
    scheduler->start();
    ASSERT_TRUE(waitFor([&] { return sensor->running() == 2; }));

    // The call to stop blocks until the held probes end, so it needs a thread of its own; on the
    // test thread the release below would not be reached.
    std::thread stopper([&] { scheduler->stop(); });
    // The scheduler thread has ended; the two probes are still running.
    ASSERT_TRUE(waitFor([&] { return logged(LogLevel::Info, "Scan scheduler stopped") == 1; }));
    // Released only after the stop is under way. Earlier, the two workers could go on to the
    // remaining four tasks before the queue is dropped.
    sensor->release();
    stopper.join();
    EXPECT_FALSE(scheduler->isRunning());

    EXPECT_EQ(sensor->callCount(), 2u) << "queued tasks must be dropped";
    EXPECT_EQ(database->loadLatestScanResults().size(), 2u) << "running probes are saved";
    recorder.deliver();
    // The two results share one event, and a pass that was cut short sends no finish.
    EXPECT_EQ(recorder.sequence, "SR");
    EXPECT_EQ(scheduler->takeResults().size(), 2u);
    EXPECT_EQ(logged(LogLevel::Info, "Scan scheduler: scan pass complete"), 0u);

    // Started again: every target was queued in the first pass, so none is
    // due before its period has elapsed.
    scheduler->start();
    waitForWholeTick();
    // Still the one start from before the stop: starting again does not reset the due times.
    EXPECT_EQ(passStarts(), 1u);
    clock->advanceSeconds(60);
    ASSERT_TRUE(passesFinished(1));
    // The first S and R belong to the stopped pass; the restarted scheduler then delivers a
    // complete one.
    EXPECT_EQ(recorder.sequence, "SRSRF");
    // Two probes from the stopped pass and six from the full one.
    EXPECT_EQ(sensor->callCount(), 8u);
    EXPECT_EQ(scheduler->takeResults().size(), 6u);
}

TEST_F(ScanSchedulerTest, StartTwiceStartsOnceAndStopWhenStoppedDoesNothing) {
    for (int i = 0; i < 10; ++i) add(makeTarget(host(i), {icmp()}));
    make(3, &recorder);
    EXPECT_FALSE(scheduler->isRunning());
    // Stopping before the first start must return at once and leave the state unchanged.
    scheduler->stop();
    EXPECT_FALSE(scheduler->isRunning());

    sensor->hold();
    scheduler->start();
    scheduler->start();
    EXPECT_TRUE(scheduler->isRunning());
    // Ten hosts would keep six workers busy, so a second set started by the repeated call would
    // show up as more than three running probes.
    ASSERT_TRUE(waitFor([&] { return sensor->running() == 3; }));
    sensor->release();
    ASSERT_TRUE(passesFinished(1));
    EXPECT_EQ(sensor->maxRunning(), 3u);
    EXPECT_EQ(logged(LogLevel::Info, "Scan scheduler started with 3 probe workers"), 1u);

    scheduler->stop();
    scheduler->stop();
    EXPECT_FALSE(scheduler->isRunning());
    EXPECT_EQ(logged(LogLevel::Info, "Scan scheduler stopped"), 1u);
}

TEST_F(ScanSchedulerTest, WithoutASinkResultsAreSavedButNotKept) {
    auto database = std::make_shared<DatabaseManager>();
    ASSERT_TRUE(database->open((qv::test::makeTempDir("db") / "quorvantile.db").string()));
    ASSERT_TRUE(database->initialize());
    for (int i = 0; i < 3; ++i) add(makeTarget(host(i), {icmp(), tcp(80)}));
    make(2, nullptr, database);
    scheduler->start();
    // Without a sink there are no events to wait for, so the end of the pass is read from the log.
    ASSERT_TRUE(waitFor([&] { return logged(LogLevel::Info, "Scan scheduler: scan pass complete") == 1; }));
    // Three hosts with two services each; the rows are already saved when the pass is logged as
    // complete.
    EXPECT_EQ(database->loadLatestScanResults().size(), 6u);
    // With no sink to fetch them, kept results would pile up for as long as the scheduler runs.
    EXPECT_TRUE(scheduler->takeResults().empty());
}

}  // namespace
