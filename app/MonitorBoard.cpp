#include "app/MonitorBoard.h"

#include <algorithm>
#include <set>

#include <wx/string.h>

namespace {

// Non-empty group names in byte order, then the empty name when present.
std::vector<std::string> orderedGroupNames(const std::set<std::string>& names) {
    std::vector<std::string> ordered;
    ordered.reserve(names.size());
    for (const std::string& name : names) {
        if (!name.empty()) ordered.push_back(name);
    }
    if (names.count(std::string()) != 0) ordered.push_back(std::string());
    return ordered;
}

// What a cell's text is made of: two results that agree here read alike.
bool showsAlike(const MonitorBoard::Cell& cell, const ScanResult& result) {
    return cell.hasResult && cell.status == result.status && cell.latencyMs == result.latencyMs &&
           cell.details == result.details;
}

void show(MonitorBoard::Cell& cell, const ScanResult& result) {
    cell.hasResult = true;
    cell.status = result.status;
    cell.latencyMs = result.latencyMs;
    cell.details = result.details;
}

}  // namespace

CellTone plainTone(ProbeStatus status) {
    switch (status) {
        case ProbeStatus::Available: return CellTone::Up;
        case ProbeStatus::Timeout: return CellTone::Warning;
        case ProbeStatus::Refused:
        case ProbeStatus::Error: return CellTone::Down;
    }
    return CellTone::Theme;
}

void MonitorBoard::rebuild(const std::vector<Target>& targets, const Layout& layout) {
    uptimeColumn = layout.uptimeColumn;

    // One column per service name, in first-seen order.
    services.clear();
    serviceIndex.clear();
    for (const Target& target : targets) {
        for (const Service& service : target.services) {
            if (serviceIndex.emplace(service.name, static_cast<std::uint32_t>(services.size())).second) {
                services.push_back(service.name);
            }
        }
    }

    // Rows per group: the names in byte order, the ungrouped last; a header
    // row above each when grouping is on; the kept sort of the name or
    // address column within each group, case ignored.
    const bool grouping = layout.showGroups && std::any_of(targets.begin(), targets.end(),
                                                           [](const Target& target) { return !target.group.empty(); });
    std::map<std::string, std::vector<std::int32_t>> byGroup;
    std::set<std::string> groupNames;
    for (std::size_t index = 0; index < targets.size(); ++index) {
        byGroup[targets[index].group].push_back(static_cast<std::int32_t>(index));
        groupNames.insert(targets[index].group);
    }
    const bool sorted = layout.sortColumn >= 0 && layout.sortColumn <= 1 && layout.sortOrder != 0;
    const bool ascending = layout.sortOrder == 1;
    std::vector<wxString> keys;
    if (sorted) {
        keys.reserve(targets.size());
        for (const Target& target : targets) {
            keys.push_back(wxString::FromUTF8(layout.sortColumn == 0 ? target.hostname : target.ipAddress));
        }
    }

    gridRows.clear();
    gridRows.reserve(targets.size() + groupNames.size());
    for (const std::string& group : orderedGroupNames(groupNames)) {
        if (grouping) gridRows.push_back(Row{-1, group});
        std::vector<std::int32_t>& order = byGroup[group];
        if (sorted) {
            std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
                const int c = keys[static_cast<std::size_t>(a)].CmpNoCase(keys[static_cast<std::size_t>(b)]);
                return ascending ? c < 0 : c > 0;
            });
        }
        for (const std::int32_t target : order) gridRows.push_back(Row{target, std::string()});
    }

    // The cells: which services each target holds, what it shows, and the
    // counts behind the icon state, which a new cell shows the latest of.
    cells.assign(targets.size() * services.size(), Cell());
    countedWithResult = 0;
    countedNotAvailable = 0;
    for (std::size_t index = 0; index < targets.size(); ++index) {
        for (const Service& service : targets[index].services) {
            Cell& held = *cellAt(index, serviceIndex.find(service.name)->second);
            if (held.held) continue;
            held.held = true;
            held.watched = targets[index].enabled;
            const ScanResult* result = latestResult(targets[index].hostname, service.name);
            if (result == nullptr) continue;
            show(held, *result);
            if (held.watched) tally(nullptr, &result->status);
        }
    }
    index(targets);
}

void MonitorBoard::loadResults(std::vector<ScanResult> results) {
    latest.clear();
    latest.reserve(results.size());
    for (ScanResult& result : results) {
        CellKey key(result.hostname, result.svcName);
        latest.insert_or_assign(std::move(key), std::move(result));
    }
}

void MonitorBoard::recount(const std::vector<Target>& targets) {
    countedWithResult = 0;
    countedNotAvailable = 0;
    const std::size_t laidOut = services.empty() ? 0 : cells.size() / services.size();
    for (std::size_t index = 0; index < std::min(targets.size(), laidOut); ++index) {
        const Target& target = targets[index];
        for (std::size_t service = 0; service < services.size(); ++service) {
            Cell& cell = *cellAt(index, service);
            cell.watched = cell.held && target.enabled;
            if (!cell.watched) continue;
            if (const ScanResult* result = latestResult(target.hostname, services[service])) {
                tally(nullptr, &result->status);
            }
        }
    }
}

void MonitorBoard::settleTones(const std::vector<Target>& targets) {
    for (const Row& row : gridRows) {
        if (row.target < 0 || static_cast<std::size_t>(row.target) >= targets.size()) continue;
        const Target& target = targets[static_cast<std::size_t>(row.target)];
        for (std::size_t service = 0; service < services.size(); ++service) {
            Cell* cell = cellAt(static_cast<std::size_t>(row.target), service);
            if (cell == nullptr) break;
            const ScanResult* result =
                cell->held && target.enabled ? latestResult(target.hostname, services[service]) : nullptr;
            cell->tone = result != nullptr ? plainTone(result->status) : CellTone::Theme;
        }
    }
}

void MonitorBoard::clearTones() {
    for (Cell& cell : cells) cell.tone = CellTone::Theme;
}

MonitorBoard::BatchOutcome MonitorBoard::applyResults(const std::vector<Target>& targets,
                                                      const std::vector<ScanResult>& results,
                                                      const BatchContext& context) {
    BatchOutcome outcome;
    const std::uint32_t firstColumn = firstServiceColumn();
    for (const ScanResult& result : results) {
        // The probe's latest result, whatever the grid shows of it.
        auto entry = latest.find(AlarmRule::Probe(result.hostname, result.svcName));
        const bool known = entry != latest.end();
        const ProbeStatus before = known ? entry->second.status : ProbeStatus::Error;
        if (known) {
            entry->second = result;
        } else {
            entry = latest.emplace(CellKey(result.hostname, result.svcName), result).first;
        }

        const auto host = hostIndex.find(result.hostname);
        const auto column = serviceIndex.find(result.svcName);
        if (host == hostIndex.end() || column == serviceIndex.end()) continue;
        const std::uint32_t service = column->second;

        // Every enabled target of that name holding the service counts it.
        for (std::int32_t target = static_cast<std::int32_t>(host->second); target >= 0;
             target = nextOfSameHost[static_cast<std::size_t>(target)]) {
            const Cell* counted = cellAt(static_cast<std::size_t>(target), service);
            if (counted != nullptr && counted->watched) tally(known ? &before : nullptr, &result.status);
        }

        // The first row of that name shows it, unless its target is disabled
        // or does not hold the service.
        const std::uint32_t index = host->second;
        Cell* shown = index < targets.size() ? cellAt(index, service) : nullptr;
        if (shown == nullptr) continue;
        const Target& target = targets[index];
        Cell& cell = *shown;
        if (!target.enabled || !cell.held) continue;

        const AlarmMode mode = AlarmRule::modeFor(target.alarmModeOverride, context.globalAlarmMode);
        const bool fired = alarmRule.observe(AlarmRule::Probe(entry->first.first, entry->first.second), result.status,
                                             context.now, context.periodSeconds, mode);
        if (fired) outcome.newAlarmCells.push_back(entry->first);

        // A paused grid shows every status plainly.
        const CellTone tone = fired && !context.paused ? CellTone::Alarm : plainTone(result.status);
        const bool text = !showsAlike(cell, result);
        const bool toneChanged = tone != cell.tone;
        if (!text && !toneChanged) continue;
        if (text) show(cell, result);
        cell.tone = tone;
        const std::int32_t row = targetRows[index];
        outcome.changed.push_back(
            CellChange{static_cast<std::uint32_t>(row), firstColumn + service, index, service, text, toneChanged});
    }
    return outcome;
}

std::vector<std::uint32_t> MonitorBoard::followSort(const std::vector<Target>& targets,
                                                    const std::vector<std::uint32_t>& order) {
    const bool hadHeaders =
        std::any_of(gridRows.begin(), gridRows.end(), [](const Row& row) { return row.target == -1; });
    std::vector<Row> sortedRows;
    sortedRows.reserve(order.size());
    for (const std::uint32_t before : order) {
        sortedRows.push_back(before < gridRows.size() ? gridRows[before] : Row{});
    }

    std::vector<std::uint32_t> final = order;
    if (hadHeaders) {
        // Target rows per group of their target, in their sorted order; the
        // first header row of each group.
        std::map<std::string, std::vector<std::size_t>> targetRowsOf;
        std::map<std::string, std::size_t> headerOf;
        std::set<std::string> groupNames;
        for (std::size_t position = 0; position < sortedRows.size(); ++position) {
            const Row& row = sortedRows[position];
            if (row.target == -1) {
                headerOf.emplace(row.group, position);
                continue;
            }
            const std::string group = static_cast<std::size_t>(row.target) < targets.size()
                                          ? targets[static_cast<std::size_t>(row.target)].group
                                          : std::string();
            targetRowsOf[group].push_back(position);
            groupNames.insert(group);
        }
        std::vector<Row> grouped;
        final.clear();
        for (const std::string& group : orderedGroupNames(groupNames)) {
            if (const auto header = headerOf.find(group); header != headerOf.end()) {
                grouped.push_back(sortedRows[header->second]);
                final.push_back(order[header->second]);
            }
            for (const std::size_t position : targetRowsOf[group]) {
                grouped.push_back(sortedRows[position]);
                final.push_back(order[position]);
            }
        }
        sortedRows = std::move(grouped);
    }
    gridRows = std::move(sortedRows);
    index(targets);
    return final;
}

std::int32_t MonitorBoard::iconState(bool paused) const {
    if (paused) return 4;
    if (countedNotAvailable > 0) return 3;
    return countedWithResult > 0 ? 2 : 1;
}

std::int64_t MonitorBoard::uptimeSince(std::int32_t uptimeMode, std::int64_t now) {
    constexpr std::int64_t kDay = 86400;
    switch (uptimeMode) {
        case 1: return now - kDay;
        case 2: return now - 7 * kDay;
        default: return 0;
    }
}

std::int32_t MonitorBoard::targetIndexForRow(std::int32_t row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rowTargetIndexes.size()) return -1;
    return rowTargetIndexes[static_cast<std::size_t>(row)];
}

std::int32_t MonitorBoard::rowOfTarget(std::size_t target) const {
    return target < targetRows.size() ? targetRows[target] : -1;
}

const MonitorBoard::Cell* MonitorBoard::cell(std::size_t target, std::size_t service) const {
    if (service >= services.size()) return nullptr;
    const std::size_t at = target * services.size() + service;
    return at < cells.size() ? &cells[at] : nullptr;
}

MonitorBoard::Cell* MonitorBoard::cellAt(std::size_t target, std::size_t service) {
    return const_cast<Cell*>(static_cast<const MonitorBoard&>(*this).cell(target, service));
}

const ScanResult* MonitorBoard::latestResult(std::string_view hostname, std::string_view service) const {
    const auto found = latest.find(AlarmRule::Probe(hostname, service));
    return found != latest.end() ? &found->second : nullptr;
}

void MonitorBoard::index(const std::vector<Target>& targets) {
    rowTargetIndexes.clear();
    rowTargetIndexes.reserve(gridRows.size());
    targetRows.assign(targets.size(), -1);
    hostIndex.clear();
    hostIndex.reserve(targets.size());
    nextOfSameHost.assign(targets.size(), -1);
    std::unordered_map<std::string_view, std::uint32_t> lastOfHost;
    for (std::size_t row = 0; row < gridRows.size(); ++row) {
        const std::int32_t target = gridRows[row].target;
        rowTargetIndexes.push_back(target);
        if (target < 0 || static_cast<std::size_t>(target) >= targets.size()) continue;
        targetRows[static_cast<std::size_t>(target)] = static_cast<std::int32_t>(row);
        const std::string& hostname = targets[static_cast<std::size_t>(target)].hostname;
        const auto [first, fresh] = hostIndex.emplace(hostname, static_cast<std::uint32_t>(target));
        if (!fresh) nextOfSameHost[lastOfHost[hostname]] = target;
        lastOfHost[hostname] = static_cast<std::uint32_t>(target);
    }
}

void MonitorBoard::tally(const ProbeStatus* before, const ProbeStatus* after) {
    if (before != nullptr) {
        --countedWithResult;
        if (*before != ProbeStatus::Available) --countedNotAvailable;
    }
    if (after != nullptr) {
        ++countedWithResult;
        if (*after != ProbeStatus::Available) ++countedNotAvailable;
    }
}
