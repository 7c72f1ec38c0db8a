/*
 * Row changes all funnel into notifyChanged, which refreshes the owning grid or sets a flag for
 * the outermost endUpdate to deliver.
 */
#include "ui/toolkit/wxCellViewDataSource.h"

#include <wx/window.h>

#include "ui/toolkit/wxCellView.h"

wxCellViewDataSource::~wxCellViewDataSource() = default;

wxBitmap wxCellViewDataSource::getCellBitmap(std::uint32_t, std::uint32_t) const { return wxNullBitmap; }

void wxCellViewDataSource::beginUpdate() { ++updateLock; }

void wxCellViewDataSource::endUpdate() {
    // An unmatched call must stop here: decrementing zero would wrap the unsigned count and hold
    // back later notifications.
    if (updateLock == 0) return;
    --updateLock;
    if (updateLock == 0 && dirty) {
        dirty = false;
        notifyChanged();
    }
}

void wxCellViewDataSource::notifyChanged() {
    if (updateLock > 0) {
        dirty = true;
        return;
    }
    // With no owner, or one that isn't a wxCellView, the cast gives null and the notification is
    // dropped.
    if (auto* grid = wxDynamicCast(getOwner(), wxCellView)) {
        grid->recalcScrollbars();
        grid->Refresh(true);
    }
}

void wxCellViewDataSource::rowsInserted(std::uint32_t, std::uint32_t) { notifyChanged(); }

void wxCellViewDataSource::rowsRemoved(std::uint32_t, std::uint32_t) { notifyChanged(); }
