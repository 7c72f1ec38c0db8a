/*
 * Holds the service catalogue and the target list in two vectors and mirrors changes into the
 * database through one shared pointer. A changing operation takes the mutex, looks at the vector,
 * then updates memory and, when a database is set, the database. The index searches return
 * positions that the remove operations accept, so an index is good only until the next removal or
 * reload.
 */
#include "core/TargetStore.h"

#include <algorithm>
#include <utility>

#include "core/DatabaseManager.h"

TargetStore& TargetStore::instance() {
    static TargetStore store;
    return store;
}

void TargetStore::setDatabase(std::shared_ptr<DatabaseManager> database) {
    if (!database) return;
    std::lock_guard<std::mutex> lock(mutex_);
    database_ = std::move(database);
    // Both lists are replaced, not merged: what was added before a database was set leaves memory
    // here and is not written to the database.
    services_ = database_->loadServices();
    targets_ = database_->loadTargets();
}

const std::vector<Service>& TargetStore::services() const { return services_; }

const std::vector<Target>& TargetStore::targets() const { return targets_; }

void TargetStore::addService(const Service& service) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returning here skips the insert as well, so a duplicate reaches neither the vector nor the
    // database.
    if (std::find(services_.begin(), services_.end(), service) != services_.end()) return;
    services_.push_back(service);
    if (database_) database_->insertService(service);
}

int TargetStore::indexOfService(const Service& service) const {
    const auto it = std::find(services_.begin(), services_.end(), service);
    return it == services_.end() ? -1 : static_cast<int>(it - services_.begin());
}

bool TargetStore::isDefaultService(std::size_t index) const {
    return index < services_.size() && services_[index].isDefault;
}

void TargetStore::removeService(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= services_.size() || services_[index].isDefault) return;
    // The database call must come before the erase: afterwards services_[index] would be the next
    // service, or lie past the end.
    if (database_) database_->deleteService(services_[index]);
    services_.erase(services_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TargetStore::addTarget(const Target& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.push_back(target);
    if (database_) database_->saveTarget(target);
}

int TargetStore::indexOfTarget(const std::string& hostname) const {
    const auto it = std::find_if(targets_.begin(), targets_.end(),
                                 [&](const Target& target) { return target.hostname == hostname; });
    return it == targets_.end() ? -1 : static_cast<int>(it - targets_.begin());
}

const Target& TargetStore::targetAt(std::size_t index) const { return targets_.at(index); }

void TargetStore::removeTarget(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= targets_.size()) return;
    // Same order as in removeService: the host name is read from the element that the erase takes
    // away.
    if (database_) database_->removeTarget(targets_[index].hostname);
    targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TargetStore::updateTarget(const Target& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = std::find_if(targets_.begin(), targets_.end(),
                                 [&](const Target& held) { return held.hostname == target.hostname; });
    if (it != targets_.end()) *it = target;
    // Under its own name: the database replaces that row, or creates it.
    if (database_) database_->updateTarget(target.hostname, target);
}

std::vector<Target> TargetStore::snapshotTargets() const {
    // The guard is released only after the returned copy is complete, so a change cannot slip in
    // halfway through it.
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
}
