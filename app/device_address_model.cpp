/*
 * Shows the device list to views through a row count of its own, which stays behind the list's
 * size until showAddedRows() or reset() announces the change.
 */
#include "device_address_model.h"

#include "platform/text_bridge.h"

namespace korvane {

DeviceAddressModel::DeviceAddressModel(const DeviceList& devices, QObject* parent)
    : QAbstractListModel(parent), devices_(devices), shown_(static_cast<int>(devices.size()))
{
}

int DeviceAddressModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

QVariant DeviceAddressModel::data(const QModelIndex& index, int role) const
{
    // Bounded by shown_, not the list's size, so rows not yet announced stay hidden.
    if (!index.isValid() || index.row() >= shown_ || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return fromStdUtf8(devices_.at(static_cast<std::size_t>(index.row())).address);
}

void DeviceAddressModel::showAddedRows()
{
    const int rows = static_cast<int>(devices_.size());
    if (rows <= shown_)
        return;
    // With 3 rows shown and 5 in the list, rows 3 to 4 are announced. Qt needs the count to change
    // between the begin and end calls.
    beginInsertRows({}, shown_, rows - 1);
    shown_ = rows;
    endInsertRows();
}

} // namespace korvane
