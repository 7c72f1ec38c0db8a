#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Service.h"
#include "core/Target.h"

class DatabaseManager;

// The process-wide, in-memory service catalogue and list of targets. While a
// database is set, every change is written through to it at once. The change
// in memory always stands; the target operations tell whether the database
// took it, so that the caller can say that it will not outlive the program.
//
// Threads: only the GUI thread changes the store, and it alone reads the
// vectors in place (services, targets, targetAt, the index searches) without
// the lock. Any other thread copies the targets with snapshotTargets. The
// changing operations call the database while they hold the store's mutex:
// the lock order is store, then database, then logger.
class TargetStore {
public:
    // The program's one store, created on first use.
    static TargetStore& instance();

    // An empty store without a database; tests make their own.
    TargetStore() = default;
    TargetStore(const TargetStore&) = delete;
    TargetStore& operator=(const TargetStore&) = delete;

    // Keeps the database and replaces the catalogue and the targets with what
    // it holds (both empty for a closed manager). An empty pointer is ignored.
    // An exception of a load passes through, the new pointer already kept.
    void setDatabase(std::shared_ptr<DatabaseManager> database);

    // In the order loaded or added. GUI thread only; changes go through the
    // operations below.
    const std::vector<Service>& services() const;
    const std::vector<Target>& targets() const;

    // Appends a copy unless an equal service (same protocol and port) is held.
    void addService(const Service& service);
    // Index of the first equal service, or -1.
    int indexOfService(const Service& service) const;
    // True for a valid index of a built-in service.
    bool isDefaultService(std::size_t index) const;
    // Removes a service that is not built-in; a bad index or a built-in
    // service changes nothing. The targets keep their copies of it.
    void removeService(std::size_t index);

    // Appends a copy, also when a target of that host name is held (the
    // database keeps one row per name). False when a database is set and
    // did not store the target.
    bool addTarget(const Target& target);
    // Index of the first target whose host name is byte-equal, or -1.
    int indexOfTarget(const std::string& hostname) const;
    // Throws std::out_of_range for a bad index.
    const Target& targetAt(std::size_t index) const;
    // Removes the target at index (its scan history stays in the database); a
    // bad index changes nothing. False when a database is set and did not
    // remove the target's row.
    bool removeTarget(std::size_t index);
    // Replaces the first target of the same host name, if any, and writes the
    // target's row to the database in any case. False when a database is set
    // and did not store the row.
    bool updateTarget(const Target& target);

    // Replaces the catalogue and the targets with the given ones (a service
    // equal to an earlier one is left out, as by addService; the targets are
    // taken as they are) and keeps the database. An open database is
    // replaced first, in one transaction: when that fails, false, and the
    // store and its database pointer are as they were. A closed one is left
    // alone and the store changes in memory only. An empty pointer is
    // refused (false, nothing changed).
    bool replaceAll(std::shared_ptr<DatabaseManager> database, const std::vector<Service>& services,
                    const std::vector<Target>& targets);

    // A copy of the targets, taken under the lock; for any thread.
    std::vector<Target> snapshotTargets() const;

private:
    mutable std::mutex mutex;
    std::vector<Service> serviceList;  // what services() hands out
    std::vector<Target> targetList;    // what targets() hands out
    std::shared_ptr<DatabaseManager> database;
};
