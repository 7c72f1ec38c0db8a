/*
 * Checks that TargetStore keeps its lists in memory and the database file in step. Most tests hand
 * the store a database with setDatabase(), change targets or services through the store, and then
 * compare the store's lists with what a fresh connection reads from the file. Others cover the
 * cases where the two part: a refused write, a closed database, two targets of one name, or no
 * database at all. The last test runs changes, copies and result writes on three threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/DatabaseManager.h"
#include "core/ScanResult.h"
#include "core/TargetStore.h"
#include "tests/support/SqliteConnection.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

namespace {

// Services are named svc0, svc1 and so on, on ports 1000, 1001 and up. The ports have to differ,
// because services with equal protocol and port load as one and the counts would no longer match.
// Period 60 and alarm mode 1 differ from the defaults, so losing them shows.
Target makeTarget(const std::string& hostname, int serviceCount, const std::string& group = "") {
    Target target;
    target.hostname = hostname;
    target.ipAddress = "127.0.0.1";
    target.description = "description of " + hostname;
    target.group = group;
    target.scanPeriod = 60;
    target.alarmModeOverride = 1;
    for (int i = 0; i < serviceCount; ++i) {
        target.services.emplace_back("svc" + std::to_string(i), Protocol::TCP, static_cast<std::uint16_t>(1000 + i),
                                     false);
    }
    return target;
}

// Keeps the order of the list, so comparing the result checks the order as well as the names.
std::vector<std::string> hostnames(const std::vector<Target>& targets) {
    std::vector<std::string> names;
    for (const Target& target : targets) names.push_back(target.hostname);
    return names;
}

std::vector<std::string> serviceNames(const std::vector<Service>& services) {
    std::vector<std::string> names;
    for (const Service& service : services) names.push_back(service.name);
    return names;
}

// Points into the given vector, so that vector must outlive the result; callers keep the loaded
// list in a variable instead of passing the call itself. Returns null if no target has the name.
const Target* findTarget(const std::vector<Target>& targets, const std::string& hostname) {
    for (const Target& target : targets) {
        if (target.hostname == hostname) return &target;
    }
    return nullptr;
}

// A store on a real database file made the way start-up makes it: opened,
// schema created, built-in catalogue seeded.
class TargetStoreOnDatabase : public testing::Test {
protected:
    // Leaves the store without a database; each test connects it when it needs to. The temporary
    // directory gives the test a file of its own.
    void SetUp() override {
        path = (qv::test::makeTempDir("store") / "quorvantile.db").string();
        database = openDatabase();
        ASSERT_TRUE(database->isOpen());
    }

    // Can be called again on the same file, which stands for another program start or a second
    // connection. Seeding then adds no duplicates. If the file cannot be opened, the manager is
    // still returned, but closed, so callers that depend on it check isOpen().
    std::shared_ptr<DatabaseManager> openDatabase() const {
        auto manager = std::make_shared<DatabaseManager>();
        if (manager->open(path)) {
            manager->initialize();
            manager->seedDefaultServices();
        }
        return manager;
    }

    // What is in the file, read through a connection of its own.
    std::vector<Target> storedTargets() const {
        DatabaseManager reader;
        reader.open(path);
        return reader.loadTargets();
    }
    std::vector<Service> storedServices() const {
        DatabaseManager reader;
        reader.open(path);
        return reader.loadServices();
    }

    std::string path;
    std::shared_ptr<DatabaseManager> database;
    TargetStore store;
};

}  // namespace

// setDatabase() replaces the lists of the store instead of merging them: the target added
// beforehand is gone afterwards. Alpha was saved last but comes first, as it has no group and
// ungrouped targets lead.
TEST_F(TargetStoreOnDatabase, SetDatabaseLoadsCatalogueAndTargets) {
    ASSERT_TRUE(database->saveTarget(makeTarget("beta", 2, "B")));
    ASSERT_TRUE(database->saveTarget(makeTarget("alpha", 1)));
    store.addTarget(makeTarget("only.in.memory", 0));

    store.setDatabase(database);

    EXPECT_EQ(serviceNames(store.services()), serviceNames(database->loadServices()));
    EXPECT_EQ(store.services().size(), 16u);
    EXPECT_EQ(hostnames(store.targets()), (std::vector<std::string>{"alpha", "beta"}));
    ASSERT_EQ(store.targets()[1].services.size(), 2u);
    EXPECT_EQ(store.targets()[1].group, "B");
    EXPECT_EQ(store.targets()[1].scanPeriod, 60);
    EXPECT_EQ(store.targets()[1].alarmModeOverride, 1);
}

// A new service is appended to the list and written to the file. One with a known protocol and
// port is ignored in both places, so the name and flag that were there first stay.
TEST_F(TargetStoreOnDatabase, AddServiceWritesThroughAndIgnoresEqualServices) {
    store.setDatabase(database);
    const std::size_t before = store.services().size();

    store.addService(Service("Custom", Protocol::TCP, 8080, false));
    ASSERT_EQ(store.services().size(), before + 1);
    EXPECT_EQ(store.services().back().name, "Custom");
    // The lookup disregards the name and the default flag; TCP 8080 alone finds the entry. Its
    // index equals the old size because it was appended.
    EXPECT_EQ(store.indexOfService(Service("any name", Protocol::TCP, 8080, true)), static_cast<int>(before));

    // Same protocol and port under other names: nothing changes anywhere.
    store.addService(Service("Other name", Protocol::TCP, 8080, true));
    store.addService(Service("Not SSH", Protocol::TCP, 22, false));
    EXPECT_EQ(store.services().size(), before + 1);
    // The port matches but the protocol does not, so this is another service and the result is -1.
    EXPECT_EQ(store.indexOfService(Service("x", Protocol::UDP, 8080, false)), -1);

    const std::vector<Service> stored = storedServices();
    EXPECT_EQ(stored.size(), before + 1);
    int customRows = 0;
    for (const Service& service : stored) {
        if (service.protocol == Protocol::TCP && service.port == 8080) {
            ++customRows;
            EXPECT_EQ(service.name, "Custom");
            EXPECT_FALSE(service.isDefault);
        }
        if (service.protocol == Protocol::TCP && service.port == 22) {
            EXPECT_EQ(service.name, "SSH");
        }
    }
    EXPECT_EQ(customRows, 1);
}

// Removing a catalogue entry works by index and must leave alone the built-in entries and the
// copies that targets hold.
TEST_F(TargetStoreOnDatabase, RemoveServiceKeepsBuiltInsAndTargetCopies) {
    store.setDatabase(database);
    store.addService(Service("Custom", Protocol::UDP, 9999, false));
    Target target = makeTarget("host", 0);
    target.services.push_back(Service("Custom", Protocol::UDP, 9999, false));
    store.addTarget(target);
    const std::size_t count = store.services().size();

    // Built-in entries and bad indexes change nothing.
    ASSERT_TRUE(store.isDefaultService(0));
    store.removeService(0);
    // An index equal to the size is the first invalid one, and -1 as an unsigned value is the
    // largest possible. Both are ignored, and isDefaultService() answers false for such an index.
    store.removeService(count);
    store.removeService(static_cast<std::size_t>(-1));
    EXPECT_EQ(store.services().size(), count);
    EXPECT_FALSE(store.isDefaultService(count));
    EXPECT_EQ(storedServices().size(), count);

    const int custom = store.indexOfService(Service("", Protocol::UDP, 9999, false));
    // Must hold before the cast below, since -1 for "not found" would turn into a huge index that
    // removeService() quietly ignores.
    ASSERT_GE(custom, 0);
    EXPECT_FALSE(store.isDefaultService(static_cast<std::size_t>(custom)));
    store.removeService(static_cast<std::size_t>(custom));

    EXPECT_EQ(store.services().size(), count - 1);
    EXPECT_EQ(store.indexOfService(Service("", Protocol::UDP, 9999, false)), -1);
    EXPECT_EQ(storedServices().size(), count - 1);
    // The target got its own copy of the service, so both in memory and in the file it keeps UDP
    // 9999 after the catalogue entry is gone.
    ASSERT_EQ(store.targets()[0].services.size(), 1u);
    EXPECT_EQ(store.targets()[0].services[0].port, 9999);
    const std::vector<Target> stored = storedTargets();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].services.size(), 1u);
    EXPECT_EQ(stored[0].services[0].name, "Custom");
}

TEST_F(TargetStoreOnDatabase, AddUpdateAndRemoveTargetsWriteThrough) {
    store.setDatabase(database);
    store.addTarget(makeTarget("one", 3));
    store.addTarget(makeTarget("two", 1));
    EXPECT_EQ(hostnames(storedTargets()), (std::vector<std::string>{"one", "two"}));

    // This is a copy, so the edits below reach neither the store nor the file until updateTarget()
    // is called, which finds its target by host name.
    Target changed = store.targetAt(0);
    changed.enabled = false;
    changed.description = "changed";
    // Shrinks the list from three services to two; the file must lose the row of the third.
    changed.services.resize(2);
    store.updateTarget(changed);
    EXPECT_FALSE(store.targetAt(0).enabled);
    EXPECT_EQ(store.targetAt(0).description, "changed");
    const std::vector<Target> stored = storedTargets();
    const Target* one = findTarget(stored, "one");
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->enabled);
    EXPECT_EQ(one->description, "changed");
    EXPECT_EQ(one->services.size(), 2u);

    // Removal goes by position, and the targets behind it move up: "two" now has index 0, which
    // makes index 1 invalid for the call further down.
    store.removeTarget(0);
    EXPECT_EQ(hostnames(store.targets()), (std::vector<std::string>{"two"}));
    EXPECT_EQ(hostnames(storedTargets()), (std::vector<std::string>{"two"}));

    store.removeTarget(1);  // beyond the end
    EXPECT_EQ(store.targets().size(), 1u);
    EXPECT_EQ(storedTargets().size(), 1u);
}

// The return value tells whether the database accepted the change. The list in memory changes
// either way, so after a refusal the store and the file differ.
TEST_F(TargetStoreOnDatabase, TargetChangesTellWhetherTheDatabaseTookThem) {
    store.setDatabase(database);
    {
        // The block closes this connection before the store starts to write. The triggers stay in
        // the file and also act on the store's connection.
        qv::test::SqliteConnection second(path);
        second.exec(
            "CREATE TRIGGER refuse_insert BEFORE INSERT ON targets WHEN new.hostname = 'refused' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER refuse_delete BEFORE DELETE ON targets WHEN old.hostname = 'kept' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    EXPECT_TRUE(store.addTarget(makeTarget("kept", 1)));
    EXPECT_FALSE(store.addTarget(makeTarget("refused", 1)));
    // Succeeds although deleting "kept" is refused, because an update under the same name does not
    // delete the row.
    EXPECT_TRUE(store.updateTarget(makeTarget("kept", 2)));
    // "refused" never got a row, so this update has to insert one and meets the trigger again. In
    // memory the target is found and now has two services.
    EXPECT_FALSE(store.updateTarget(makeTarget("refused", 2)));
    // The store shows every change all the same.
    EXPECT_EQ(hostnames(store.targets()), (std::vector<std::string>{"kept", "refused"}));
    EXPECT_EQ(store.targetAt(1).services.size(), 2u);
    EXPECT_EQ(hostnames(storedTargets()), (std::vector<std::string>{"kept"}));

    EXPECT_TRUE(store.removeTarget(1));  // no row to remove is no failure
    // The row stays in the file while the target leaves the list, so it would be back after the
    // next load.
    EXPECT_FALSE(store.removeTarget(0));
    EXPECT_TRUE(store.targets().empty());
    EXPECT_EQ(hostnames(storedTargets()), (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(store.removeTarget(0));  // beyond the end: nothing to write

    database->close();
    EXPECT_FALSE(store.addTarget(makeTarget("after.close", 1)));
    EXPECT_FALSE(store.updateTarget(makeTarget("after.close", 2)));
    EXPECT_FALSE(store.removeTarget(0));
}

// An update does not add to the list in memory. The row is written all the same, so the target
// appears once the database is loaded again.
TEST_F(TargetStoreOnDatabase, UpdateOfAnUnknownHostOnlyWritesTheRow) {
    store.setDatabase(database);
    store.addTarget(makeTarget("known", 1));

    store.updateTarget(makeTarget("unknown", 2));

    EXPECT_EQ(hostnames(store.targets()), (std::vector<std::string>{"known"}));
    const std::vector<Target> stored = storedTargets();
    EXPECT_EQ(hostnames(stored), (std::vector<std::string>{"known", "unknown"}));
    EXPECT_EQ(findTarget(stored, "unknown")->services.size(), 2u);
}

// The list in memory may hold one host name twice, but the table has one row per name and shows
// whichever was written last. Lookup and update by name reach the first of the two only.
TEST_F(TargetStoreOnDatabase, TwoTargetsOfOneNameShareOneRow) {
    store.setDatabase(database);
    Target first = makeTarget("twin", 1);
    first.description = "first";
    Target second = makeTarget("twin", 2);
    second.description = "second";
    store.addTarget(first);
    store.addTarget(second);
    ASSERT_EQ(store.targets().size(), 2u);
    EXPECT_EQ(store.indexOfTarget("twin"), 0);
    std::vector<Target> stored = storedTargets();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].description, "second");

    Target update = makeTarget("twin", 0);
    update.description = "updated";
    store.updateTarget(update);
    // Just the first twin changes in memory, while the shared row goes from "second" to "updated".
    EXPECT_EQ(store.targetAt(0).description, "updated");
    EXPECT_EQ(store.targetAt(1).description, "second");
    stored = storedTargets();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].description, "updated");
}

// Scan results are found by host and service name, not through the target row, so both the latest
// result and the statistics remain readable after the removal.
TEST_F(TargetStoreOnDatabase, RemovedTargetKeepsItsScanHistory) {
    store.setDatabase(database);
    store.addTarget(makeTarget("gone", 1));
    ScanResult result;
    result.hostname = "gone";
    result.svcName = "svc0";
    result.protocol = Protocol::TCP;
    result.port = 1000;
    result.status = ProbeStatus::Available;
    result.latencyMs = 3;
    result.scannedAt = 1700000000;
    ASSERT_TRUE(database->saveScanResult(result));

    store.removeTarget(0);

    EXPECT_TRUE(storedTargets().empty());
    EXPECT_EQ(database->loadLatestScanResults().size(), 1u);
    EXPECT_TRUE(database->loadServiceStats("gone", "svc0", 0).hasData);
}

TEST_F(TargetStoreOnDatabase, ChangesSurviveARestart) {
    store.setDatabase(database);
    store.addService(Service("Custom", Protocol::HTTP, 8081, false));
    store.addTarget(makeTarget("b.example", 2, "lab"));
    store.addTarget(makeTarget("a.example", 1, "lab"));
    store.addTarget(makeTarget("c.example", 0));
    // The store keeps the order in which targets were added, so index 2 is c.example here. After
    // the restart the order is by group and host name, which puts a.example before b.example.
    store.removeTarget(2);
    database.reset();

    TargetStore restarted;
    restarted.setDatabase(openDatabase());
    EXPECT_EQ(hostnames(restarted.targets()), (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(restarted.targets()[1].services.size(), 2u);
    EXPECT_GE(restarted.indexOfService(Service("", Protocol::HTTP, 8081, false)), 0);
    // Opening the file again has seeded the built-in services a second time. Equal sizes show that
    // this added nothing.
    EXPECT_EQ(restarted.services().size(), store.services().size());
}

// The store does not notice rows that another connection adds. Passing the whole stored catalogue
// through addService() brings them in, as entries with a known protocol and port are skipped: 16
// stay as they are and one is added.
TEST_F(TargetStoreOnDatabase, StoredCatalogueMergesWithoutDuplicates) {
    store.setDatabase(database);
    const std::size_t before = store.services().size();
    // Another connection adds a row; merging the stored catalogue adds only that.
    ASSERT_TRUE(openDatabase()->insertService(Service("Elsewhere", Protocol::UDP, 7777, false)));
    for (const Service& service : database->loadServices()) store.addService(service);

    EXPECT_EQ(store.services().size(), before + 1);
    EXPECT_EQ(store.services().back().name, "Elsewhere");
    EXPECT_EQ(storedServices().size(), before + 1);
}

TEST_F(TargetStoreOnDatabase, ImportAfterClearingTheTablesRefillsBoth) {
    store.setDatabase(database);
    store.addTarget(makeTarget("old", 1));

    ASSERT_TRUE(database->clearTargets());
    ASSERT_TRUE(database->clearServices());
    // The tables were cleared behind the store's back, so its lists still hold the old entries
    // until they are loaded again. Loading does not seed the built-in services, hence the empty
    // catalogue.
    store.setDatabase(database);
    EXPECT_TRUE(store.services().empty());
    EXPECT_TRUE(store.targets().empty());

    store.addService(Service("Imported", Protocol::TCP, 5000, false));
    // Has the protocol and port of the entry before it, so it is dropped in memory and in the
    // file.
    store.addService(Service("Imported twice", Protocol::TCP, 5000, false));
    store.addTarget(makeTarget("new", 2));
    EXPECT_EQ(serviceNames(storedServices()), (std::vector<std::string>{"Imported"}));
    EXPECT_EQ(hostnames(storedTargets()), (std::vector<std::string>{"new"}));
}

// Loading from a closed database yields empty lists, and these replace what the store had. Later
// changes still work on the lists; they just do not reach the file.
TEST_F(TargetStoreOnDatabase, ClosedDatabaseEmptiesTheStoreAndChangesStayInMemory) {
    store.setDatabase(database);
    ASSERT_FALSE(store.services().empty());
    database->close();

    store.setDatabase(database);
    EXPECT_TRUE(store.services().empty());
    EXPECT_TRUE(store.targets().empty());

    store.addService(Service("Memory", Protocol::TCP, 1, false));
    store.addTarget(makeTarget("memory", 1));
    store.updateTarget(makeTarget("memory", 2));
    EXPECT_EQ(store.targetAt(0).services.size(), 2u);
    store.removeService(0);
    EXPECT_TRUE(store.services().empty());
    EXPECT_TRUE(storedTargets().empty());
}

TEST_F(TargetStoreOnDatabase, EmptyDatabasePointerIsIgnored) {
    store.setDatabase(database);
    const std::size_t services = store.services().size();
    // A null pointer neither empties the lists nor detaches the database already set.
    store.setDatabase(nullptr);
    EXPECT_EQ(store.services().size(), services);
    store.addTarget(makeTarget("still.written", 0));  // the kept database still receives changes
    EXPECT_EQ(storedTargets().size(), 1u);
}

// Without a database there is nothing that could refuse a change, so adding, updating and removing
// targets all report success.
TEST(TargetStore, WithoutDatabaseKeepsEverythingInMemory) {
    TargetStore store;
    store.addService(Service("A", Protocol::TCP, 1, true));
    store.addService(Service("B", Protocol::TCP, 2, false));
    EXPECT_TRUE(store.addTarget(makeTarget("Host.Example", 1)));
    EXPECT_TRUE(store.updateTarget(makeTarget("Host.Example", 2)));
    // Service A is marked as default and stays, which is why B is still found at index 1 in the
    // next call.
    store.removeService(0);  // built-in
    store.removeService(1);
    EXPECT_EQ(serviceNames(store.services()), (std::vector<std::string>{"A"}));
    EXPECT_EQ(store.indexOfTarget("Host.Example"), 0);
    EXPECT_EQ(store.indexOfTarget("host.example"), -1);  // bytes, not letters
    EXPECT_EQ(store.indexOfTarget(""), -1);
    // Reading a target at a bad index throws, whereas removing one at a bad index is ignored.
    EXPECT_THROW(store.targetAt(1), std::out_of_range);
    EXPECT_EQ(store.snapshotTargets().size(), 1u);
    EXPECT_TRUE(store.removeTarget(0));
    EXPECT_TRUE(store.targets().empty());
}

TEST(TargetStore, InstanceIsOneStore) { EXPECT_EQ(&TargetStore::instance(), &TargetStore::instance()); }

// The scheduler thread copies the targets while the GUI thread changes them
// and probe workers save results: every copy must be whole, and the three
// locks must always be taken in one order (ThreadSanitizer checks both).
TEST_F(TargetStoreOnDatabase, SnapshotsRunConcurrentlyWithChanges) {
    store.setDatabase(database);
    // Each target has four services and a name starting with "host", in this loop and in the later
    // one, so a half-changed copy can be recognised by either.
    for (int i = 0; i < 20; ++i) store.addTarget(makeTarget("host" + std::to_string(i), 4));

    std::atomic<bool> done{false};
    std::atomic<int> snapshots{0};
    std::atomic<int> brokenSnapshots{0};
    std::thread scheduler([&] {
        while (!done.load()) {
            for (const Target& target : store.snapshotTargets()) {
                if (target.services.size() != 4 || target.hostname.rfind("host", 0) != 0) ++brokenSnapshots;
            }
            ++snapshots;
        }
    });
    // Saves to the same manager directly, without the store, so that result writes compete with
    // the target writes for the database. Results do not need their target: host0 is removed in
    // the first round while they are still being saved.
    std::thread worker([&] {
        ScanResult result;
        result.hostname = "host0";
        result.svcName = "svc0";
        for (std::int64_t at = 1; at <= 100; ++at) {
            result.scannedAt = at;
            database->saveScanResult(result);
        }
    });

    // Each round adds one target at the end and removes the first, so the count is 20 after each
    // one. Of the 120 targets added in all, host180 to host199 remain.
    for (int round = 0; round < 100; ++round) {
        const std::string name = "host" + std::to_string(100 + round);
        store.addTarget(makeTarget(name, 4));
        // Finding the index and reading the target are two calls. The index stays right in between
        // because this thread is the only one that changes the list.
        Target changed = store.targetAt(static_cast<std::size_t>(store.indexOfTarget(name)));
        changed.enabled = !changed.enabled;
        store.updateTarget(changed);
        store.removeTarget(0);
    }
    // Let the scheduler take a few more copies even on a fast machine.
    const int seen = snapshots.load();
    // Must not be an ASSERT: that would leave the test with both threads still joinable, and
    // destroying such a std::thread ends the program.
    EXPECT_TRUE(qv::test::waitFor([&] { return snapshots.load() >= seen + 3; }));
    // Has to be set before the join, as the scheduler loop ends on nothing else.
    done = true;
    scheduler.join();
    worker.join();

    EXPECT_EQ(brokenSnapshots.load(), 0);
    EXPECT_EQ(store.targets().size(), 20u);
    EXPECT_EQ(storedTargets().size(), 20u);
}
