// The device pop-up's rows come from the device list itself: views learn of
// new rows only when told, a batch's rows arrive as one insertion, and
// clearing the list empties them.

#include "app/device_address_model.h"
#include "protocol/block_reply.h"
#include "protocol/device_list.h"
#include "protocol/parameter_memory.h"

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// A reply to the request for block 0 of a blank device.
std::array<std::uint8_t, kBlockReplySize> blockZeroReply()
{
    const ParameterMemory memory;
    const auto block = memory.readBlock(0);
    return encodeBlockReply(0, block->data);
}

} // namespace

class DeviceAddressModelTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAppearWhenShownInOneInsertion()
    {
        DeviceList devices;
        DeviceAddressModel rows(devices);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        const auto reply = blockZeroReply();
        const std::vector<std::string> senders{"198.18.1.10", "198.18.1.11", "198.18.1.10", "198.18.1.12"};
        std::vector<IncomingDatagram> batch;
        for (const auto& sender : senders)
            batch.push_back({sender, reply});

        QCOMPARE(devices.receive(batch), std::size_t{3});
        // The list has grown; views still see what they were told of.
        QCOMPARE(rows.rowCount(), 0);
        QVERIFY(!rows.data(rows.index(0)).isValid());

        rows.showAddedRows();
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 2);
        QCOMPARE(rows.data(rows.index(0)).toString(), QStringLiteral("198.18.1.10"));
        QCOMPARE(rows.data(rows.index(2), Qt::EditRole).toString(), QStringLiteral("198.18.1.12"));
        QVERIFY(!rows.data(rows.index(1), Qt::DecorationRole).isValid());

        // Nothing new: no insertion.
        rows.showAddedRows();
        QCOMPARE(inserted.count(), 1);
        const std::string later = "198.18.1.13";
        devices.receive(std::vector<IncomingDatagram>{{later, reply}});
        rows.showAddedRows();
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted[1][1].toInt(), 3);
        QCOMPARE(inserted[1][2].toInt(), 3);
        QCOMPARE(rows.rowCount(rows.index(0)), 0);  // a list: rows have no rows
    }

    void clearingTheListEmptiesTheRows()
    {
        DeviceList devices;
        DeviceAddressModel rows(devices);
        const auto reply = blockZeroReply();
        const std::string sender = "198.18.1.10";
        devices.receive(std::vector<IncomingDatagram>{{sender, reply}});
        rows.showAddedRows();
        QSignalSpy aboutToReset(&rows, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        // The views hear of the change before the list is emptied.
        std::size_t rowsWhenAnnounced = 0;
        connect(&rows, &QAbstractItemModel::modelAboutToBeReset, this, [&] { rowsWhenAnnounced = devices.size(); });

        rows.reset([&] { devices.clear(); });
        QCOMPARE(rowsWhenAnnounced, std::size_t{1});
        QCOMPARE(aboutToReset.count(), 1);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(rows.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(DeviceAddressModelTest)
#include "tst_device_address_model.moc"
