#pragma once

#include "protocol/device_list.h"

#include <QAbstractListModel>

#include <cstddef>

namespace korvane {

// The device pop-up's rows: the addresses of the device list, read where the
// list keeps them, with nothing of its own (docs/receiving.md). Row i is row
// i of the list.
class DeviceAddressModel : public QAbstractListModel {
public:
    explicit DeviceAddressModel(const DeviceList& devices, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The list has grown: its rows from the first one views do not know yet
    // are shown.
    void showAddedRows();
    // Changes the list in a way views cannot follow row by row (clearing
    // it), telling them before and after.
    template <class Change>
    void reset(Change&& change)
    {
        beginResetModel();
        change();
        shown_ = static_cast<int>(devices_.size());
        endResetModel();
    }

private:
    const DeviceList& devices_;
    int shown_ = 0;  // rows the views know of; the list may hold more for a moment
};

} // namespace korvane
