#include "core/TargetStore.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "core/DatabaseManager.h"

TargetStore& TargetStore::instance() {
    static TargetStore store;
    return store;
}

void TargetStore::setDatabase(std::shared_ptr<DatabaseManager> database) {
    if (!database) return;
    std::lock_guard<std::mutex> lock(mutex);
    this->database = std::move(database);
    serviceList = this->database->loadServices();
    targetList = this->database->loadTargets();
}

const std::vector<Service>& TargetStore::services() const { return serviceList; }

const std::vector<Target>& TargetStore::targets() const { return targetList; }

void TargetStore::addService(const Service& service) {
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(serviceList.begin(), serviceList.end(), service) != serviceList.end()) return;
    serviceList.push_back(service);
    if (database) database->insertService(service);
}

int TargetStore::indexOfService(const Service& service) const {
    const auto it = std::find(serviceList.begin(), serviceList.end(), service);
    return it == serviceList.end() ? -1 : static_cast<int>(it - serviceList.begin());
}

bool TargetStore::isDefaultService(std::size_t index) const {
    return index < serviceList.size() && serviceList[index].isDefault;
}

void TargetStore::removeService(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    if (index >= serviceList.size() || serviceList[index].isDefault) return;
    if (database) database->deleteService(serviceList[index]);
    serviceList.erase(serviceList.begin() + static_cast<std::ptrdiff_t>(index));
}

bool TargetStore::addTarget(const Target& target) {
    std::lock_guard<std::mutex> lock(mutex);
    targetList.push_back(target);
    return !database || database->saveTarget(target);
}

int TargetStore::indexOfTarget(const std::string& hostname) const {
    const auto it = std::find_if(targetList.begin(), targetList.end(),
                                 [&](const Target& target) { return target.hostname == hostname; });
    return it == targetList.end() ? -1 : static_cast<int>(it - targetList.begin());
}

const Target& TargetStore::targetAt(std::size_t index) const { return targetList.at(index); }

bool TargetStore::removeTarget(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    if (index >= targetList.size()) return true;
    const bool written = !database || database->removeTarget(targetList[index].hostname);
    targetList.erase(targetList.begin() + static_cast<std::ptrdiff_t>(index));
    return written;
}

bool TargetStore::updateTarget(const Target& target) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = std::find_if(targetList.begin(), targetList.end(),
                                 [&](const Target& held) { return held.hostname == target.hostname; });
    if (it != targetList.end()) *it = target;
    // Under its own name: the database replaces that row, or creates it.
    return !database || database->updateTarget(target.hostname, target);
}

bool TargetStore::replaceAll(std::shared_ptr<DatabaseManager> database, const std::vector<Service>& services,
                             const std::vector<Target>& targets) {
    if (!database) return false;
    // Equal services are those of one protocol and port.
    std::vector<Service> catalogue;
    catalogue.reserve(services.size());
    std::set<std::pair<Protocol, std::uint16_t>> held;
    for (const Service& service : services) {
        if (held.emplace(service.protocol, service.port).second) catalogue.push_back(service);
    }
    std::vector<Target> newTargets = targets;

    std::lock_guard<std::mutex> lock(mutex);
    if (database->isOpen() && !database->replaceConfiguration(catalogue, newTargets)) return false;
    this->database = std::move(database);
    serviceList = std::move(catalogue);
    targetList = std::move(newTargets);
    return true;
}

std::vector<Target> TargetStore::snapshotTargets() const {
    std::lock_guard<std::mutex> lock(mutex);
    return targetList;
}
