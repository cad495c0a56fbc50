// The real window with the real UDP link against emulated devices, over a
// real network stack. Runs inside a network namespace that the fixture script
// (run_in_namespaces.sh) made for it; the emulated devices live in a second
// namespace linked to this one by two veth pairs:
//   198.18.1.0/24: this namespace 198.18.1.1, devices 198.18.1.10 to .19
//   198.18.2.0/24: this namespace 198.18.2.1, devices 198.18.2.10 to .19

#include "emulator_process.h"
#include "expected_form.h"

#include "app/frm_main.h"
#include "emulator/host_namespace.h"
#include "platform/change_log.h"
#include "platform/udp_link.h"
#include "platform/verified_writer.h"
#include "protocol/device_list.h"
#include "tests/support/window_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace korvane;

using namespace std::chrono_literals;

namespace {

// Waiting for replies, not measuring: generous, for sanitizer builds.
constexpr int kWaitMs = 30000;

// The window's own addresses. Tests check that they stay out of the device list, although the
// window sends its broadcasts from them.
const QString kProgramNet1 = QStringLiteral("198.18.1.1");
const QString kProgramNet2 = QStringLiteral("198.18.2.1");

QString net1(int host)
{
    return QStringLiteral("198.18.1.%1").arg(host);
}

QString net2(int host)
{
    return QStringLiteral("198.18.2.%1").arg(host);
}

// --device arguments for these addresses.
QStringList deviceArguments(const QStringList& addresses)
{
    QStringList arguments;
    for (const QString& address : addresses)
        arguments << QStringLiteral("--device") << address + QStringLiteral("/24");
    return arguments;
}

// Text for failure messages; equal memories give an empty string. Port 80 found where 9443 was
// expected reads "offset 6: 50, expected e3; offset 7: 00, expected 24".
QString memoryDifference(const QByteArray& actual, const QByteArray& expected)
{
    // Different sizes are reported alone, because the loop below uses the same index in both
    // arrays.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1, expected %2").arg(actual.size()).arg(expected.size());
    QStringList differences;
    // Stops after twelve differences so that a wholly different memory does not flood the test
    // log.
    for (int i = 0; i < actual.size() && differences.size() < 12; ++i)
        if (actual[i] != expected[i])
            differences << QStringLiteral("offset %1: %2, expected %3")
                               .arg(i)
                               .arg(static_cast<quint8>(actual[i]), 2, 16, QLatin1Char('0'))
                               .arg(static_cast<quint8>(expected[i]), 2, 16, QLatin1Char('0'));
    return differences.join(QStringLiteral("; "));
}

// Stores the lowest byte first, as the device memory does: 9443 is 0x24E3, so a two-byte write at
// 6 puts E3 at 6 and 24 at 7.
void putLe(QByteArray& memory, int at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        memory[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Fills the whole area: text beyond it is cut off, and what the text does not reach becomes zero,
// so nothing of a longer old text remains. Text that fills the area has no zero after it.
void putText(QByteArray& memory, int at, int area, const QByteArray& text)
{
    for (int i = 0; i < area; ++i)
        memory[at + i] = i < text.size() ? text[i] : '\0';
}

void putDotted(QByteArray& memory, int at, const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        memory[at + i] = static_cast<char>(parts.value(i).toInt());
}

} // namespace

// Each test gets a fresh emulator, link and window from init(), starts its devices, calls read()
// to fill the window's list, and then works the controls by their object names. Results are
// checked from both ends: the form, list and messages on one side, the emulator's dump of memory,
// writes and replies on the other.
class WindowEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readListsEveryDeviceOnceWithItsOwnMemory();
    void writeRoundTripChangesOnlyTheChosenDevice();
    void rejectedWriteChangesNoDevice_data();
    void rejectedWriteChangesNoDevice();
    void rebootReachesOnlyTheChosenDevice();
    void dhcpOnSwitchesEveryDevice();
    void impairedRepliesStillFillTheRecords_data();
    void impairedRepliesStillFillTheRecords();
    void nonDeviceSenderIsListedWithoutRecord_data();
    void nonDeviceSenderIsListedWithoutRecord();
    void silentDeviceDropsOutOnTheNextRead();
    void oneReadFindsDevicesOnBothNetworks();
    void burstOfEveryDeviceAtOnceIsReadWhole();
    void verifiedWriteOnACleanNetwork();
    void writesUnderWriteLossEndAsTheFormSaidOrSaySo_data();
    void writesUnderWriteLossEndAsTheFormSaidOrSaySo();
    void deviceIgnoringWritesIsReported();
    void deviceFallingSilentAfterTheWriteIsReported();
    void sharedAddressIsSaidAndNotWritten();
    void unitsOnTheirOwnLinksAreSaidAsOnASwitch();
    void deviceInAnotherSubnetIsWrittenThroughItsAdapter();

private:
    // Starts the emulator in the devices' namespace with these devices.
    bool startDevices(const QStringList& addresses, const QStringList& options = {});

    // Looks a control up by object name in the current window_, so it can be used only between
    // init() and cleanup(), and a renamed control breaks the tests that name it.
    template <class Control>
    Control* control(const char* name) const
    {
        return korvane::test::findControl<Control>(*window_, name);
    }

    QStringList rows() const;
    const korvane::DeviceRow* row(const QString& address) const;
    // Chooses the device as a user does, so the form is filled again even
    // when its row was selected already.
    bool choose(const QString& address);
    ExpectedForm shownForm() const;

    // Presses "读取参数" and waits until the read is over, every reply the
    // emulator sent has gone out, and the window has taken all of them in.
    // Gives the emulator's state afterwards.
    std::optional<EmulatorState> read();
    // The replies of the last read, per device address.
    QList<EmulatedReply> lastReadReplies(const EmulatedDeviceState& device) const;
    QList<quint16> lastReadSentOffsets(const EmulatedDeviceState& device) const;
    // Device addresses in the order of their first reply to the last read.
    QStringList firstReplyOrder(const EmulatorState& state) const { return state.addressesByFirstReply(repliesBeforeRead_); }
    std::optional<EmulatorState> waitForState(const std::function<bool(const EmulatorState&)>& settled);
    // Waits until every verified write the window started has ended.
    bool waitForWrites();

    QString emulatorPath_;
    QString deviceNamespace_;
    std::unique_ptr<EmulatorProcess> emulator_;
    std::unique_ptr<UdpLink> link_;
    // The window is built on a reference to *link_. Declared after it, the window is also
    // destroyed before it when the test object itself goes away.
    std::unique_ptr<frmMain> window_;
    // What the window told the user, in order. Messages add up within a test, so a later check has
    // to count from an earlier size or look at the last entry.
    QStringList messages_;
    // How many replies each address had when the last read began; later entries belong to that
    // read. Devices that share an address would overwrite each other's count here, and the tests
    // with shared addresses press the button themselves without calling read().
    QHash<QString, qsizetype> repliesBeforeRead_;
    QString unsettled_;  // why the last read had not settled
    std::unique_ptr<QTemporaryDir> state_;  // the change log's directory
};

// Stops the whole run unless it is inside the fixture's namespaces. Only a definite "not the
// host's namespace" passes: if that cannot be determined, the optional is empty and the run is
// refused too.
void WindowEndToEndTest::initTestCase()
{
    emulatorPath_ = qEnvironmentVariable("KORVANE_E2E_EMULATOR");
    deviceNamespace_ = qEnvironmentVariable("KORVANE_E2E_DEVICE_NS");
    QVERIFY2(!emulatorPath_.isEmpty() && !deviceNamespace_.isEmpty(),
             "run through run_in_namespaces.sh (ctest -L e2e), which makes the namespaces and sets "
             "KORVANE_E2E_EMULATOR and KORVANE_E2E_DEVICE_NS");
    // The window broadcasts on every network it finds: never on the machine's own.
    QVERIFY2(korvane::emulator::inHostNetworkNamespace() == std::optional<bool>(false),
             "refusing to run in the machine's own network namespace");
    const auto own = QNetworkInterface::allAddresses();
    // Both addresses must be present before the first test, or every read would fail later with a
    // less helpful message.
    QVERIFY2(own.contains(QHostAddress(kProgramNet1)) && own.contains(QHostAddress(kProgramNet2)),
             "this namespace lacks the addresses 198.18.1.1 and 198.18.2.1 of the fixture");
}

void WindowEndToEndTest::init()
{
    // Qt Test uses one object for all tests and data rows, so what the last one left in the
    // members has to be cleared.
    messages_.clear();
    repliesBeforeRead_.clear();
    state_ = std::make_unique<QTemporaryDir>();
    QVERIFY(state_->isValid());
    // Set before the window exists, so that the change log goes into this test's own directory. A
    // test can then expect exactly the entries it caused.
    qputenv("XDG_STATE_HOME", state_->path().toUtf8());
    // The prefix makes the child run as "ip netns exec" with the devices' namespace, so the
    // datagrams cross the veth pairs instead of staying on this side.
    emulator_ = std::make_unique<EmulatorProcess>(emulatorPath_, QStringList{"ip", "netns", "exec", deviceNamespace_});
    link_ = std::make_unique<UdpLink>();
    // The callables stand in for the window's surroundings: messages are collected instead of
    // shown, the date is fixed at 5 March 2024, and the last one gives an empty list.
    window_ = std::make_unique<frmMain>(
        *link_, [this](const QString& text) { messages_.append(text); }, [] { return QDate(2024, 3, 5); },
        [] { return QStringList{}; });
    window_->show();
    // Opened once the window has been painted.
    QTRY_VERIFY(link_->isBound());
}

// The window goes first because it refers to the link. The emulator goes last, so its error output
// can still be read.
void WindowEndToEndTest::cleanup()
{
    window_.reset();
    link_.reset();
    // After a failed test the emulator's error output is printed while the process object still
    // exists. The pointer is tested too, since init() can fail before it creates the emulator.
    if (emulator_ && QTest::currentTestFailed())
        qWarning("emulator stderr: %s", emulator_->process().readAllStandardError().constData());
    emulator_.reset();
}

// Options follow the --device arguments unchanged. The address list may be empty when the options
// name the devices themselves, as the burst test does with ranges.
bool WindowEndToEndTest::startDevices(const QStringList& addresses, const QStringList& options)
{
    if (emulator_->start(deviceArguments(addresses) + options))
        return true;
    qWarning("%s", qPrintable(emulator_->errorText()));
    return false;
}

QStringList WindowEndToEndTest::rows() const
{
    return korvane::test::rowTexts(*control<QComboBox>("pmuBoxAddr"));
}

// Gives nullptr when the address is not listed. The pointer leads into the window's own list, so
// fetch it again after another read instead of keeping it.
const korvane::DeviceRow* WindowEndToEndTest::row(const QString& address) const
{
    const auto index = window_->devices().find(address.toStdString());
    return index ? &window_->devices().at(*index) : nullptr;
}

bool WindowEndToEndTest::choose(const QString& address)
{
    return korvane::test::chooseRow(*control<QComboBox>("pmuBoxAddr"), address);
}

// Collects the ten controls into the struct that expectedForm() also returns, so shown and
// expected values can be compared with a single ==.
ExpectedForm WindowEndToEndTest::shownForm() const
{
    ExpectedForm form;
    form.serverAddr = control<QLineEdit>("txtServerAddr")->text();
    form.serverPort = control<QLineEdit>("txtServerPort")->text();
    form.mac = control<QLineEdit>("txtMac")->text();
    form.deviceId = control<QLineEdit>("txtDeviceId")->text();
    form.manageCard = control<QLineEdit>("txtManageCard")->text();
    form.ipAddr = control<QLineEdit>("txtIPaddr")->text();
    form.mask = control<QLineEdit>("txtMask")->text();
    form.gateway = control<QLineEdit>("txtGateway")->text();
    form.dns = control<QLineEdit>("txtDNS")->text();
    form.dhcp = control<QCheckBox>("chkDhcp")->isChecked();
    return form;
}

// Polls the emulator until settled accepts a dump, and returns that dump, so the caller checks the
// same state that ended the wait. On a timeout it returns nothing, even if dumps did arrive.
std::optional<EmulatorState> WindowEndToEndTest::waitForState(const std::function<bool(const EmulatorState&)>& settled)
{
    std::optional<EmulatorState> state;
    [[maybe_unused]] const bool settledInTime = QTest::qWaitFor(
        [&] {
            state = emulator_->state();
            return state && settled(*state);
        },
        kWaitMs);
    // The predicate runs once more here, on the last dump. It must therefore bear repeated calls;
    // read() passes one that also looks at the window, which may have caught up since the last
    // poll.
    return state && settled(*state) ? state : std::nullopt;
}

// Gives false when the window has no writer or a write outlasts the limit. With no write under way
// it returns true at once, so it has to be called after the click that starts one.
bool WindowEndToEndTest::waitForWrites()
{
    const auto* writer = window_->findChild<korvane::VerifiedWriter*>();
    return writer && QTest::qWaitFor([writer] { return writer->active() == 0; }, kWaitMs);
}

QList<EmulatedReply> WindowEndToEndTest::lastReadReplies(const EmulatedDeviceState& device) const
{
    // With 37 replies noted before the read, mid(37) leaves those from the 38th on. An address
    // without an entry counts from 0 and gives the whole list.
    return device.replies.mid(repliesBeforeRead_.value(device.address));
}

QList<quint16> WindowEndToEndTest::lastReadSentOffsets(const EmulatedDeviceState& device) const
{
    // sentOffsets() looks at all replies of a device, so it is called on a copy that holds only
    // those of the last read.
    EmulatedDeviceState recent = device;
    recent.replies = lastReadReplies(device);
    return recent.sentOffsets();
}

std::optional<EmulatorState> WindowEndToEndTest::read()
{
    // The reply counts have to be taken before the click; replies to the new read would otherwise
    // be counted as old ones.
    const auto before = emulator_->state();
    if (!before) {
        unsettled_ = QStringLiteral("no state from the emulator");
        return std::nullopt;
    }
    repliesBeforeRead_.clear();
    unsettled_.clear();
    for (const auto& device : before->devices)
        repliesBeforeRead_.insert(device.address, device.replies.size());

    auto* button = control<QPushButton>("btnRead");
    button->click();
    // The window disables the button while it reads. If it is still enabled right after the click,
    // no read began, and the wait below would succeed at once for the wrong reason.
    if (button->isEnabled()) {
        unsettled_ = QStringLiteral("the read did not start");
        return std::nullopt;
    }
    // The enabled button ends the read from the window's side only. Delayed replies can still be
    // waiting in the emulator, which is why a second wait follows.
    if (!QTest::qWaitFor([button] { return button->isEnabled(); }, kWaitMs)) {
        unsettled_ = QStringLiteral("the read button stayed disabled");
        return std::nullopt;
    }

    // Settled: all 37 requests reached every device and were answered one
    // way or another, and the window holds what was sent.
    return waitForState([this](const EmulatorState& state) {
        for (const auto& device : state.devices) {
            // The replies include those that were lost or withheld by a silent device, so 37
            // entries mean that every request was heard, not that every one was answered.
            const auto replies = lastReadReplies(device);
            if (replies.size() < 37 || device.hasPendingReplies()) {
                unsettled_ = QStringLiteral("%1 heard %2 of the 37 read requests").arg(device.address).arg(replies.size());
                return false;
            }
            const auto sent = lastReadSentOffsets(device);
            // Malformed replies are missing from the sent offsets, yet they make the window list
            // their sender, so they have to be looked for separately.
            const bool malformed = std::any_of(replies.begin(), replies.end(), [](const EmulatedReply& r) { return r.outcome == QLatin1String("malformed"); });
            // A device whose replies were all lost or withheld cannot be in the list, so there is
            // nothing to wait for.
            if (sent.isEmpty() && !malformed)
                continue;
            const auto* listed = row(device.address);
            if (!listed) {
                unsettled_ = device.address + QStringLiteral(" answered but is not listed");
                return false;
            }
            if (sent.isEmpty())
                continue;  // only malformed datagrams: the row is all there is
            // The emulator has sent them, but the window may not have taken
            // the last ones from its socket yet.
            const auto& record = listed->record;
            // The number of cards the sent blocks carry, compared with what the record has taken
            // in so far. A record without a card list counts as 0.
            const std::size_t cards = cardNumbersOf(device.memory, sent).size();
            const std::size_t heard = record ? record->cardList.value_or(std::vector<std::uint32_t>{}).size() : 0;
            QStringList missing;
            // For each parameter block, one value that the record can only have from that block. A
            // block arrives as a single datagram, so one value is enough to show that it was taken
            // in.
            const std::pair<quint16, bool> blocks[] = {
                {0, record && record->mac},
                {16, record && record->settings.ip},
                {48, record && shownText(record->settings.deviceId)},
                {64, record && record->serverAddrLow},
                {80, record && record->serverAddrHigh},
            };
            // Blocks the emulator did not send are not demanded, so a read with losses can settle
            // too.
            for (const auto& [offset, present] : blocks)
                if (sent.contains(offset) && !present)
                    missing << QString::number(offset);
            if (heard < cards)
                missing << QStringLiteral("%1 of %2 card numbers").arg(cards - heard).arg(cards);
            // The reason is overwritten on each poll. After a timeout unsettled_ therefore says
            // what was still missing at the end, and the tests put it into their failure message.
            if (!missing.isEmpty()) {
                unsettled_ = device.address + QStringLiteral(": the record lacks what these sent replies carry: ") + missing.join(QStringLiteral(", "));
                return false;
            }
        }
        return true;
    });
}

void WindowEndToEndTest::readListsEveryDeviceOnceWithItsOwnMemory()
{
    const QStringList devices{net1(10), net1(11), net1(12), net1(13)};
    // Devices that answer after different delays, so that the order of
    // their first replies is neither the order of their addresses nor the
    // order in which the emulator started them.
    QVERIFY(startDevices(devices, {"--delay", net1(10) + ":60", "--delay", net1(12) + ":90", "--delay", net1(13) + ":30"}));

    const auto state = read();
    QVERIFY2(state, qPrintable("the read did not settle: " + unsettled_));

    // Follows from the delays: host 11 has none, then come 13 with 30 ms, 10 with 60 and 12 with
    // 90. The fixed list makes sure that the order really differs from that of the addresses.
    QCOMPARE(firstReplyOrder(*state), (QStringList{net1(11), net1(13), net1(10), net1(12)}));
    QCOMPARE(rows(), firstReplyOrder(*state));
    QVERIFY(!rows().contains(kProgramNet1));
    QVERIFY(!rows().contains(kProgramNet2));
    // A read fills the list but selects nothing; the user has to choose a device before the form
    // shows one.
    QCOMPARE(control<QComboBox>("pmuBoxAddr")->currentIndex(), -1);

    for (const QString& address : devices) {
        const auto* device = state->device(address);
        QVERIFY(device);
        QVERIFY(choose(address));
        const ExpectedForm expected = expectedForm(device->memory);
        QVERIFY2(shownForm() == expected, qPrintable(address + ": shown " + describe(shownForm()) + "\nexpected " + describe(expected)));

        const auto* listed = row(address);
        QVERIFY(listed && listed->record && listed->record->cardList);
        // The list is compared entry by entry, so the card numbers must also be in memory order.
        QCOMPARE(*listed->record->cardList, cardNumbers(device->memory));
    }
    QVERIFY(messages_.isEmpty());
}

// Changes every editable field of one device out of three and follows the write through: the
// datagrams, the device's memory, the change log, the untouched neighbours, and a second read that
// must show the new values.
void WindowEndToEndTest::writeRoundTripChangesOnlyTheChosenDevice()
{
    const QStringList devices{net1(10), net1(11), net1(12)};
    QVERIFY(startDevices(devices));
    const auto before = read();
    QVERIFY2(before, qPrintable("the read did not settle: " + unsettled_));

    const QString target = net1(11);
    QVERIFY(choose(target));
    // The opposite of what the form shows, so the write has to change the DHCP byte whatever the
    // device started with.
    const bool dhcp = !control<QCheckBox>("chkDhcp")->isChecked();
    // Needs both halves, and its one Chinese character (3 bytes, from byte
    // 15) is cut in two by them.
    const QString serverAddr = QStringLiteral("collector-07.ko服.example");
    control<QLineEdit>("txtServerAddr")->setText(serverAddr);
    control<QLineEdit>("txtServerPort")->setText(QStringLiteral("9443"));
    control<QCheckBox>("chkDhcp")->setChecked(dhcp);
    // Eight hexadecimal digits. In memory the number has its lowest byte first: FE CA AD 0B at
    // offsets 12 to 15.
    control<QLineEdit>("txtManageCard")->setText(QStringLiteral("0BADCAFE"));
    control<QLineEdit>("txtIPaddr")->setText(QStringLiteral("198.18.1.77"));
    control<QLineEdit>("txtGateway")->setText(QStringLiteral("198.18.1.254"));
    control<QLineEdit>("txtMask")->setText(QStringLiteral("255.255.254.0"));
    control<QLineEdit>("txtDNS")->setText(QStringLiteral("198.18.1.53"));
    // The spaces around the text must not reach the device; the expected memory and the form after
    // the second read have NEWID-042 without them.
    control<QLineEdit>("txtDeviceId")->setText(QStringLiteral(" NEWID-042 "));
    control<QPushButton>("btnUp")->click();
    // A refused form speaks up during the click itself, so silence here means that the input was
    // accepted. The same check after waitForWrites() covers the confirmation.
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char(','))));

    const auto after = waitForState([&](const EmulatorState& state) {
        const auto* device = state.device(target);
        return device && device->writes.size() >= 5;
    });
    QVERIFY2(after, "the device did not receive five writes");
    // Five writes received is not the end: the window still reads the blocks back, and only then
    // can it report a failure or log the verdict.
    QVERIFY(waitForWrites());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char(','))));

    // The write is on record with the device's MAC and its values before and after.
    const QList<QJsonObject> log = korvane::ChangeLog::readAll(korvane::ChangeLog::defaultPath());
    // One press of the button makes one entry, although it sent five datagrams.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0]["program"].toString(), QStringLiteral("window"));
    QCOMPARE(log[0]["device"].toString(), target);
    QCOMPARE(log[0]["mac"].toString(), QString::fromStdString(row(target)->record->mac->toString()));
    QCOMPARE(log[0]["verdict"].toString(), QStringLiteral("confirmed"));
    const QJsonObject port = log[0]["fields"]["serverPort"].toObject();
    const QByteArray& memoryBefore = before->device(target)->memory;
    // The old port from bytes 6 and 7, low byte first. The shift binds more tightly than the |, so
    // only the high byte is moved.
    QCOMPARE(port["before"].toInt(), static_cast<quint8>(memoryBefore[6]) | static_cast<quint8>(memoryBefore[7]) << 8);
    QCOMPARE(port["after"].toInt(), 9443);
    QCOMPARE(log[0]["fields"]["ip"]["after"].toString(), QStringLiteral("198.18.1.77"));

    // Starts from the whole memory as it was and sets just the written areas, so a byte changed
    // anywhere else fails the comparison as well.
    QByteArray expected = before->device(target)->memory;
    putLe(expected, 6, 9443, 2);
    expected[8] = dhcp ? 1 : 0;
    // The write at 6 runs up to the next area at 16 and covers these three bytes between the DHCP
    // flag and the card number. They must become zero whatever they held.
    putLe(expected, 9, 0, 3);
    putLe(expected, 12, 0x0BADCAFE, 4);
    // In memory the gateway comes before the mask, at 20 and 24. Swapping the two here would go
    // unnoticed if both held the same address, so the test uses different values.
    putDotted(expected, 16, QStringLiteral("198.18.1.77"));
    putDotted(expected, 20, QStringLiteral("198.18.1.254"));
    putDotted(expected, 24, QStringLiteral("255.255.254.0"));
    putDotted(expected, 28, QStringLiteral("198.18.1.53"));
    putText(expected, 48, 16, "NEWID-042");
    // The text is 26 bytes long, 15 before the Chinese character, 3 for it and 8 after it. The
    // area of 32 spans the blocks at 64 and 80 and ends with six zeros.
    putText(expected, 64, 32, serverAddr.toUtf8());

    const auto* written = after->device(target);
    QVERIFY2(written->memory == expected, qPrintable(memoryDifference(written->memory, expected)));
    // Exactly five: on a network without loss no write may be repeated.
    QCOMPARE(written->writes.size(), 5);
    for (const auto& write : written->writes) {
        QCOMPARE(write.delivery, QStringLiteral("unicast"));
        QCOMPARE(write.result, QStringLiteral("applied"));
    }
    for (const QString& other : devices) {
        if (other == target)
            continue;
        QVERIFY2(after->device(other)->memory == before->device(other)->memory, qPrintable(other));
        QVERIFY2(after->device(other)->writes.isEmpty(), qPrintable(other));
    }

    // A new read shows what the device holds.
    const auto reread = read();
    QVERIFY2(reread, qPrintable("the second read did not settle: " + unsettled_));
    // Choosing the device again fills the form from the new record; otherwise the form could still
    // show the text typed above.
    QVERIFY(choose(target));
    const ExpectedForm shown = shownForm();
    QCOMPARE(shown, expectedForm(expected));
    QCOMPARE(shown.serverAddr, serverAddr);
    QCOMPARE(shown.serverPort, QStringLiteral("9443"));
    QCOMPARE(shown.manageCard, QStringLiteral("0BADCAFE"));
    QCOMPARE(shown.ipAddr, QStringLiteral("198.18.1.77"));
    QCOMPARE(shown.deviceId, QStringLiteral("NEWID-042"));
    QCOMPARE(shown.dhcp, dhcp);
}

// Each row spoils one thing and names the message it must cause. The last row empties the field
// that is checked last, so all earlier checks have passed by then and still nothing may have been
// sent.
void WindowEndToEndTest::rejectedWriteChangesNoDevice_data()
{
    QTest::addColumn<bool>("chooseDevice");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::addRow("no device chosen") << false << "txtServerPort" << "80" << QStringLiteral("请选择设备地址");
    QTest::addRow("card number empty") << true << "txtManageCard" << "" << QStringLiteral("卡号错误");
    QTest::addRow("card number zero") << true << "txtManageCard" << "00000000" << QStringLiteral("卡号错误");
    QTest::addRow("IP address of three parts") << true << "txtIPaddr" << "198.18.1" << QStringLiteral("ip地址错误");
    QTest::addRow("DNS empty, the last field checked") << true << "txtDNS" << "" << QStringLiteral("ip地址错误");
}

void WindowEndToEndTest::rejectedWriteChangesNoDevice()
{
    QFETCH(bool, chooseDevice);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);

    const QStringList devices{net1(10), net1(11)};
    QVERIFY(startDevices(devices));
    const auto before = read();
    QVERIFY2(before, qPrintable("the read did not settle: " + unsettled_));

    // Choosing a device fills the form with its valid values, so the field spoiled below is the
    // only reason for a refusal.
    if (chooseDevice)
        QVERIFY(choose(net1(11)));
    else
        control<QLineEdit>("txtManageCard")->setText(QStringLiteral("0BADCAFE"));  // only the device is missing
    // A valid change besides the invalid field. If part of the form were sent before the check
    // failed, the device's memory would show it.
    control<QLineEdit>("txtServerAddr")->setText(QStringLiteral("changed.korvane.example"));
    control<QLineEdit>(qPrintable(field))->setText(text);
    control<QPushButton>("btnUp")->click();
    // Compares the whole list, so a second message or a different one fails as well.
    QCOMPARE(messages_, QStringList{message});

    // Whatever a refused write sent would reach the devices before the
    // requests of a new read, which go out through the same socket later.
    const auto after = read();
    QVERIFY2(after, qPrintable("the read after the refused write did not settle: " + unsettled_));
    for (const QString& address : devices) {
        QVERIFY2(after->device(address)->writes.isEmpty(), qPrintable(address));
        QVERIFY2(after->device(address)->memory == before->device(address)->memory, qPrintable(address));
    }
}

// Presses the reboot button of each page for a different device, and checks that every press
// reaches just the device chosen at that moment.
void WindowEndToEndTest::rebootReachesOnlyTheChosenDevice()
{
    const QStringList devices{net1(10), net1(11), net1(12)};
    QVERIFY(startDevices(devices));
    QVERIFY2(read(), qPrintable("the read did not settle: " + unsettled_));

    // Looks the device up without a null check, so it may be asked only about addresses this test
    // has started.
    const auto commandsOf = [](const EmulatorState& state, const QString& address) { return state.device(address)->commands.size(); };

    QVERIFY(choose(net1(11)));
    control<QPushButton>("btnReboot1")->click();
    QVERIFY2(waitForState([&](const EmulatorState& s) { return commandsOf(s, net1(11)) == 1; }), "no reboot arrived");

    // The other page's button, for another device.
    control<QTabWidget>("TabPanel1")->setCurrentIndex(1);
    QVERIFY(choose(net1(12)));
    control<QPushButton>("btnReboot2")->click();
    const auto state = waitForState([&](const EmulatorState& s) { return commandsOf(s, net1(12)) == 1; });
    QVERIFY2(state, "no reboot arrived from the second button");

    // One command each also shows that the second press did not reach the first device again. A
    // reboot is recorded as code 0 with argument 0.
    for (const QString& address : {net1(11), net1(12)}) {
        const auto& commands = state->device(address)->commands;
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands[0].code, 0);
        QCOMPARE(commands[0].argument, 0);
        QCOMPARE(commands[0].delivery, QStringLiteral("unicast"));
    }
    // The device that was never chosen must have heard nothing, which a broadcast reboot would
    // violate.
    QVERIFY(state->device(net1(10))->commands.isEmpty());
    for (const QString& address : devices)
        QVERIFY(state->device(address)->writes.isEmpty());
    QVERIFY(messages_.isEmpty());
}

void WindowEndToEndTest::dhcpOnSwitchesEveryDevice()
{
    const QStringList devices{net1(10), net1(11), net1(12), net1(13)};
    QVERIFY(startDevices(devices));
    const auto before = read();
    QVERIFY2(before, qPrintable("the read did not settle: " + unsettled_));
    // With DHCP on everywhere from the start, the memory comparison below would pass without any
    // change having been made.
    const bool someOff = std::any_of(before->devices.begin(), before->devices.end(), [](const EmulatedDeviceState& d) { return d.memory[8] == 0; });
    QVERIFY2(someOff, "the emulator's default memories should start some devices with DHCP off");

    // Chosen or not, DHCP ON goes to the whole network.
    QVERIFY(choose(net1(12)));
    control<QTabWidget>("TabPanel1")->setCurrentIndex(1);
    control<QPushButton>("btnUp1")->click();

    // Each device must have its write before the checks, which index writes[0]; broadcasts reach
    // the devices at slightly different times.
    const auto after = waitForState([](const EmulatorState& state) {
        return std::all_of(state.devices.begin(), state.devices.end(), [](const EmulatedDeviceState& d) { return !d.writes.isEmpty(); });
    });
    QVERIFY2(after, "not every device received DHCP ON");
    for (const QString& address : devices) {
        const auto* device = after->device(address);
        QCOMPARE(device->writes.size(), 1);
        QCOMPARE(device->writes[0].offset, quint16(8));
        QCOMPARE(device->writes[0].size, 1);
        QCOMPARE(device->writes[0].delivery, QStringLiteral("broadcast"));
        QCOMPARE(device->writes[0].result, QStringLiteral("applied"));
        // Only byte 8 may differ from the memory before, and the device that was chosen gets no
        // special treatment.
        QByteArray expected = before->device(address)->memory;
        expected[8] = 1;
        QVERIFY2(device->memory == expected, qPrintable(address + ": " + memoryDifference(device->memory, expected)));
    }
    QVERIFY(messages_.isEmpty());
}

void WindowEndToEndTest::impairedRepliesStillFillTheRecords_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("options");
    // Where this is true, the test first makes sure that block 80 really went out before block 64.
    // Otherwise the row would pass without having tried the swapped order.
    QTest::addColumn<bool>("serverHalvesSwapped");

    const QStringList three{net1(10), net1(11), net1(12)};
    QTest::addRow("jitter and random reordering") << three << QStringList{"--jitter", "60", "--reorder", "0.3", "--seed", "7"} << false;
    QTest::addRow("random loss") << three << QStringList{"--loss", "0.25", "--seed", "11"} << false;
    QTest::addRow("second half of the server address overtakes the first")
        << three << QStringList{"--hold-block", "64", "--hold", "150"} << true;
    // Each of the six devices loses a different block, the five parameter blocks and one card
    // block, so every part of the form is seen missing once while the others are filled.
    QTest::addRow("one parameter block lost per device")
        << QStringList{net1(10), net1(11), net1(12), net1(13), net1(14), net1(15)}
        << QStringList{"--lose-block", net1(10) + ":0", "--lose-block", net1(11) + ":16", "--lose-block", net1(12) + ":48",
                       "--lose-block", net1(13) + ":64", "--lose-block", net1(14) + ":80", "--lose-block", net1(15) + ":256"}
        << false;
    QTest::addRow("delay, jitter, loss and reordering at once")
        << QStringList{net1(10), net1(11), net1(12), net1(13)}
        << QStringList{"--delay", "10", "--jitter", "50", "--loss", "0.2", "--reorder", "0.3", "--seed", "3"} << false;
}

// What may be shown depends on what the emulator actually sent, not on the options: its list of
// sent blocks decides which fields hold memory values, which keep their defaults, and which card
// numbers are listed.
void WindowEndToEndTest::impairedRepliesStillFillTheRecords()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, options);
    QFETCH(bool, serverHalvesSwapped);

    QVERIFY(startDevices(devices, options));
    const auto state = read();
    QVERIFY2(state, qPrintable("the read did not settle: " + unsettled_));
    QCOMPARE(rows(), firstReplyOrder(*state));

    for (const QString& address : devices) {
        const auto* device = state->device(address);
        QVERIFY(device);
        const QList<quint16> sent = lastReadSentOffsets(*device);
        // A device may lose all its replies under random loss. It must then be absent from the
        // list, and there is no record to compare.
        if (sent.isEmpty()) {
            QVERIFY2(!row(address), qPrintable(address + " sent nothing but is listed"));
            continue;
        }
        if (serverHalvesSwapped)
            QVERIFY2(sent.indexOf(80) < sent.indexOf(64), "the emulator did not let the second half overtake the first");

        // The form does not depend on the order of arrival, so a set is enough for it. The card
        // list does, which is why the ordered list is used below.
        const QSet<quint16> arrived(sent.begin(), sent.end());
        QVERIFY(choose(address));
        const ExpectedForm expected = expectedForm(device->memory, arrived);
        QVERIFY2(shownForm() == expected, qPrintable(address + ": shown " + describe(shownForm()) + "\nexpected " + describe(expected)));

        const auto* listed = row(address);
        QVERIFY(listed && listed->record);
        // If every card block was lost the record has no card list; the empty vector then equals
        // the empty expectation.
        const auto heard = listed->record->cardList.value_or(std::vector<std::uint32_t>{});
        QCOMPARE(heard, cardNumbersOf(device->memory, sent));
    }
}

void WindowEndToEndTest::nonDeviceSenderIsListedWithoutRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("wrong header") << "header";
    QTest::addRow("reply cut after the offset") << "short";
    QTest::addRow("empty datagram") << "empty";
    QTest::addRow("random bytes") << "garbage";
    QTest::addRow("a read request of another program") << "request";
}

// Any datagram that comes back makes its sender a row, but only a valid reply gives the row a
// record. The test puts one such sender next to a real device.
void WindowEndToEndTest::nonDeviceSenderIsListedWithoutRecord()
{
    QFETCH(QString, kind);
    const QString device = net1(10);
    const QString stranger = net1(11);
    QVERIFY(startDevices({device, stranger}, {"--malformed", stranger + "=" + kind, "--jitter", "20"}));

    const auto state = read();
    QVERIFY2(state, qPrintable("the read did not settle: " + unsettled_));
    QCOMPARE(rows(), firstReplyOrder(*state));
    // The stranger answers many requests and still gets a single row.
    QCOMPARE(rows().size(), 2);

    const auto* listed = row(stranger);
    QVERIFY(listed);
    QVERIFY(!listed->record);

    // Choosing the stranger leaves the device's values in the form.
    QVERIFY(choose(device));
    const ExpectedForm shown = expectedForm(state->device(device)->memory);
    QCOMPARE(shownForm(), shown);
    QVERIFY(choose(stranger));
    // A row without a record has nothing to fill the form with, so the values of the device chosen
    // before stay in place.
    QCOMPARE(shownForm(), shown);
}

// Shows that the list is built anew by each read: a device that answered the first time and not
// the second must be gone, not kept with old values.
void WindowEndToEndTest::silentDeviceDropsOutOnTheNextRead()
{
    const QStringList devices{net1(10), net1(11), net1(12)};
    QVERIFY(startDevices(devices));
    const auto first = read();
    QVERIFY2(first, qPrintable("the first read did not settle: " + unsettled_));
    QCOMPARE(rows().size(), 3);

    QCOMPARE(emulator_->command("silence " + net1(11)), QStringLiteral("ok 1"));
    const auto second = read();
    QVERIFY2(second, qPrintable("the second read did not settle: " + unsettled_));
    QCOMPARE(rows(), firstReplyOrder(*second));
    QCOMPARE(rows().size(), 2);
    QVERIFY(!rows().contains(net1(11)));
    // The silenced device still hears the requests and records them as silent. That is how read()
    // can settle although no answer comes from it.
    const auto replies = lastReadReplies(*second->device(net1(11)));
    QVERIFY(std::all_of(replies.begin(), replies.end(), [](const EmulatedReply& r) { return r.outcome == QLatin1String("silent"); }));

    for (const QString& address : {net1(10), net1(12)}) {
        QVERIFY(choose(address));
        QCOMPARE(shownForm(), expectedForm(second->device(address)->memory));
    }
}

// The window must send its read on both networks and merge the answers into one list, without
// hearing its own broadcasts as devices.
void WindowEndToEndTest::oneReadFindsDevicesOnBothNetworks()
{
    const QStringList devices{net1(10), net1(11), net2(10), net2(11)};
    QVERIFY(startDevices(devices, {"--jitter", "20"}));

    const auto state = read();
    QVERIFY2(state, qPrintable("the read did not settle: " + unsettled_));
    QCOMPARE(rows(), firstReplyOrder(*state));
    QCOMPARE(rows().size(), 4);
    QVERIFY(!rows().contains(kProgramNet1));
    QVERIFY(!rows().contains(kProgramNet2));

    for (const QString& address : devices) {
        const auto* device = state->device(address);
        // Each device heard each request once, on its own network only.
        QCOMPARE(lastReadReplies(*device).size(), 37);
        QVERIFY(choose(address));
        QCOMPARE(shownForm(), expectedForm(device->memory));
        // The emulated devices hold their own address in memory, so this also catches a record
        // filed under the wrong row.
        QCOMPARE(shownForm().ipAddr, address);
        QCOMPARE(row(address)->record->cardList->size(), std::size_t{128});
    }

    control<QPushButton>("btnUp1")->click();
    const auto after = waitForState([](const EmulatorState& s) {
        return std::all_of(s.devices.begin(), s.devices.end(), [](const EmulatedDeviceState& d) { return d.memory[8] == 1; });
    });
    QVERIFY2(after, "DHCP ON did not reach the devices of both networks");
    // One write per device: the broadcast for one network must not arrive a second time through
    // the other.
    for (const QString& address : devices)
        QCOMPARE(after->device(address)->writes.size(), 1);
}

// Twenty devices on two networks served through the emulator's one socket,
// every one answering each broadcast at once: each reply must come from its
// own device's address, and a write must reach only the chosen device.
void WindowEndToEndTest::burstOfEveryDeviceAtOnceIsReadWhole()
{
    // The two ranges run from 10 to 19 on each network, which makes the twenty devices; no single
    // --device is given.
    QVERIFY(startDevices({}, {"--devices", net1(10) + "-" + net1(19), "--devices", net2(10) + "-" + net2(19), "--burst"}));
    const auto state = read();
    QVERIFY2(state, qPrintable("the read did not settle: " + unsettled_));
    QCOMPARE(rows().size(), 20);
    QCOMPARE(rows(), firstReplyOrder(*state));
    for (const auto& device : state->devices) {
        QCOMPARE(lastReadReplies(device).size(), 37);
        QVERIFY(choose(device.address));
        QCOMPARE(shownForm(), expectedForm(device.memory));
        QCOMPARE(row(device.address)->record->cardList->size(), std::size_t{128});
    }

    // A device in the middle of the second range, so a write sent to the first device or over the
    // first network does not pass by chance.
    const QString target = net2(14);
    QVERIFY(choose(target));
    control<QLineEdit>("txtServerPort")->setText(QStringLiteral("9443"));
    control<QPushButton>("btnUp")->click();
    const auto after = waitForState([&](const EmulatorState& s) {
        const auto* device = s.device(target);
        return device && device->writes.size() >= 5;
    });
    QVERIFY2(after, "the device did not receive the writes");
    QCOMPARE(quint8(after->device(target)->memory[6]) | (quint8(after->device(target)->memory[7]) << 8), 9443);
    // The other nineteen are compared with the state from the read before the write: nothing
    // received and nothing changed.
    for (const auto& device : after->devices)
        if (device.address != target)
            QVERIFY2(device.writes.isEmpty() && device.memory == state->device(device.address)->memory, qPrintable(device.address));
}

namespace {

// The form texts of one write and the memory they leave on a device that held before.
struct FormWrite {
    QString serverAddr;
    QString port;
    bool dhcp = false;
    QString card;
    QString ip;
    QString gateway;
    QString mask;
    QString dns;
    QString deviceId;

    // Works on its own copy, so the caller's dump stays as it was. Bytes this write does not
    // cover, such as the MAC and the cards, are carried over from the given memory.
    QByteArray appliedTo(QByteArray memory) const
    {
        putLe(memory, 6, port.toUInt(), 2);
        memory[8] = dhcp ? 1 : 0;
        putLe(memory, 9, 0, 3);
        // The card text is hexadecimal: 0BAD0005 is read with base 16 and stored as 05 00 AD 0B.
        putLe(memory, 12, card.toUInt(nullptr, 16), 4);
        putDotted(memory, 16, ip);
        putDotted(memory, 20, gateway);
        putDotted(memory, 24, mask);
        putDotted(memory, 28, dns);
        putText(memory, 48, 16, deviceId.trimmed().toUtf8());
        // The addresses from formWrite() are longer than the 32 bytes: for 12 the text has 35 and
        // ends up as collector-12.site-5.korvane.exam. The window must cut at the same place for
        // the comparison to hold.
        putText(memory, 64, 32, serverAddr.toUtf8());
        return memory;
    }
};

// A different write each time, every area changed.
FormWrite formWrite(int n)
{
    FormWrite w;
    w.serverAddr = QStringLiteral("collector-%1.site-%2.korvane.example").arg(n).arg(n % 7);
    w.port = QString::number(9000 + n);
    w.dhcp = n % 2 == 1;
    w.card = QStringLiteral("%1").arg(0x0BAD0000u + static_cast<quint32>(n), 8, 16, QLatin1Char('0')).toUpper();
    // Stays a valid address up to n = 155; the tests count to 12. The gateway wraps after 50 and
    // so lies between 200 and 249.
    w.ip = QStringLiteral("198.18.1.%1").arg(100 + n);
    w.gateway = QStringLiteral("198.18.1.%1").arg(200 + n % 50);
    w.mask = n % 2 ? QStringLiteral("255.255.255.0") : QStringLiteral("255.255.254.0");
    w.dns = QStringLiteral("198.18.%1.53").arg(n % 200);
    w.deviceId = QStringLiteral("ID-%1").arg(n, 4, 10, QLatin1Char('0'));
    return w;
}

} // namespace

// Looks at the datagrams behind a confirmed write: each area is sent once, each block concerned is
// read back once, and the other device is not involved at all.
void WindowEndToEndTest::verifiedWriteOnACleanNetwork()
{
    const QStringList devices{net1(10), net1(11)};
    QVERIFY(startDevices(devices));
    const auto before = read();
    QVERIFY2(before, qPrintable("the read did not settle: " + unsettled_));

    const QString target = net1(10);
    QVERIFY(choose(target));
    control<QLineEdit>("txtServerPort")->setText(QStringLiteral("9443"));
    // U+3000 is the wide space of East Asian text. It has to be trimmed like an ordinary one, so
    // the device stores only NEWID-7.
    control<QLineEdit>("txtDeviceId")->setText(QString::fromUtf8("\u3000NEWID-7\u3000"));  // typed by an input method
    control<QPushButton>("btnUp")->click();
    QVERIFY(waitForWrites());
    // Leaves time for a late message or a needless repeat to show up before the counts are taken.
    QTest::qWait(300);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char(','))));

    // On the wire: five writes, then the five blocks read back, by unicast.
    const auto after = emulator_->state();
    QVERIFY(after);
    const auto* device = after->device(target);
    QCOMPARE(device->writes.size(), 5);
    QList<quint16> writeOffsets;
    for (const auto& write : device->writes) {
        QCOMPARE(write.result, QStringLiteral("applied"));
        writeOffsets << write.offset;
    }
    // Pins the order of sending: the port area, the addresses, both halves of the server address,
    // and the device id last.
    QCOMPARE(writeOffsets, (QList<quint16>{6, 16, 64, 80, 48}));
    // Skips the replies to the read before the write, so only the read-back is left.
    const auto readBacks = device->replies.mid(before->device(target)->replies.size());
    QList<quint16> readOffsets;
    for (const auto& reply : readBacks) {
        QCOMPARE(reply.delivery, QStringLiteral("unicast"));
        QCOMPARE(reply.outcome, QStringLiteral("sent"));
        readOffsets << reply.offset;
    }
    // The write at 6 lies within block 0, so reading blocks 0, 16, 48, 64 and 80 covers all five
    // writes. Each appears once because nothing had to be asked again.
    QCOMPARE(readOffsets, (QList<quint16>{0, 16, 48, 64, 80}));
    QCOMPARE(after->device(net1(11))->writes.size(), 0);
    QCOMPARE(after->device(net1(11))->replies.size(), before->device(net1(11))->replies.size());
    // Seven characters and the zero after them. The length is given because a QByteArray made from
    // the bare literal would end at that zero.
    QCOMPARE(device->memory.mid(48, 8), QByteArray("NEWID-7\0", 8));

    // The read-back replies reached the record: choosing the device again shows what it holds.
    const auto* listed = row(target);
    QVERIFY(listed && listed->record);
    QCOMPARE(listed->record->settings.serverPort, std::optional<std::uint16_t>(9443));
    // Puts a wrong value into the field first. Only a form filled again from the record can show
    // 9443 afterwards.
    control<QLineEdit>("txtServerPort")->setText(QStringLiteral("1"));
    // Emitted by hand because the row is already selected, and setting the same index again would
    // not signal anything.
    emit control<QComboBox>("pmuBoxAddr")->activated(control<QComboBox>("pmuBoxAddr")->currentIndex());
    QCOMPARE(shownForm(), expectedForm(device->memory));
}

void WindowEndToEndTest::writesUnderWriteLossEndAsTheFormSaidOrSaySo_data()
{
    QTest::addColumn<QString>("loss");
    QTest::addColumn<int>("writes");
    QTest::newRow("10% of writes lost") << "0.1" << 12;
    QTest::newRow("30% of writes lost") << "0.3" << 12;
}

// The rule under test works both ways: if the window says nothing, the device holds exactly what
// the form said; if it reports a failure, the memory really differs. Retries may hide losses, but
// a wrong result must not pass in silence.
void WindowEndToEndTest::writesUnderWriteLossEndAsTheFormSaidOrSaySo()
{
    QFETCH(QString, loss);
    QFETCH(int, writes);
    const QString target = net1(10);
    QVERIFY(startDevices({target}, {"--write-loss", target + ":" + loss, "--seed", "5"}));
    const auto first = read();
    QVERIFY2(first, qPrintable("the read did not settle: " + unsettled_));
    QVERIFY(choose(target));

    int confirmed = 0;
    int lostDatagrams = 0;
    for (int n = 1; n <= writes; ++n) {
        // Taken anew for each round, since a write that failed in part leaves a mixed memory for
        // the next one to start from.
        const auto before = emulator_->state();
        QVERIFY(before);
        const FormWrite w = formWrite(n);
        control<QLineEdit>("txtServerAddr")->setText(w.serverAddr);
        control<QLineEdit>("txtServerPort")->setText(w.port);
        control<QCheckBox>("chkDhcp")->setChecked(w.dhcp);
        control<QLineEdit>("txtManageCard")->setText(w.card);
        control<QLineEdit>("txtIPaddr")->setText(w.ip);
        control<QLineEdit>("txtGateway")->setText(w.gateway);
        control<QLineEdit>("txtMask")->setText(w.mask);
        control<QLineEdit>("txtDNS")->setText(w.dns);
        control<QLineEdit>("txtDeviceId")->setText(w.deviceId);
        // Messages pile up over the rounds, so the verdict on this write is whether the list grew
        // by one.
        const qsizetype messagesBefore = messages_.size();
        control<QPushButton>("btnUp")->click();
        QVERIFY(waitForWrites());

        const auto after = emulator_->state();
        QVERIFY(after);
        const auto* device = after->device(target);
        // Counts only the writes of this round. Losses are added up over all rounds, repeated
        // tries included.
        for (const auto& write : device->writes.mid(before->device(target)->writes.size()))
            lostDatagrams += write.result == QLatin1String("lost") ? 1 : 0;
        const QByteArray expected = w.appliedTo(before->device(target)->memory);
        if (messages_.size() == messagesBefore) {
            // Nothing said: the device holds exactly what the form said.
            QVERIFY2(device->memory == expected,
                     qPrintable(QStringLiteral("write %1 silently different: %2").arg(n).arg(memoryDifference(device->memory, expected))));
            ++confirmed;
        } else {
            QCOMPARE(messages_.size(), messagesBefore + 1);
            // The message must name the device and go on to the list of differing fields; which
            // fields those are depends on the losses, so only the beginning is compared.
            QVERIFY2(messages_.last().startsWith(QString::fromUtf8("下发参数未被设备确认：198.18.1.10\n不一致：")),
                     qPrintable(messages_.last()));
            // Guards against a false alarm: a device that took everything must not be reported.
            QVERIFY(device->memory != expected);
        }
    }
    qInfo("%s: %d of %d writes confirmed, %d write datagrams lost on the way", qPrintable(loss), confirmed, writes,
          lostDatagrams);
    // Without a single lost write the retries were never needed, and the test would say nothing
    // about them.
    QVERIFY2(lostDatagrams > 0, "the network lost nothing; the test proves nothing");
}

// The device answers reads but discards writes, so every read-back shows the old value. The window
// has to give up after its retries and name the one field that differs.
void WindowEndToEndTest::deviceIgnoringWritesIsReported()
{
    const QString target = net1(10);
    QVERIFY(startDevices({target, net1(11)}, {"--ignore-writes", target}));
    const auto before = read();
    QVERIFY2(before, qPrintable("the read did not settle: " + unsettled_));
    QVERIFY(choose(target));
    // Picks a port other than the one shown. If the device already held 9443, the ignored write
    // would look confirmed.
    const QString port = control<QLineEdit>("txtServerPort")->text() == QStringLiteral("9443") ? QStringLiteral("9444")
                                                                                                 : QStringLiteral("9443");
    control<QLineEdit>("txtServerPort")->setText(port);
    control<QPushButton>("btnUp")->click();
    QVERIFY(QTest::qWaitFor([this] { return !messages_.isEmpty(); }, kWaitMs));
    // Everything else the form holds is what the device has already.
    QCOMPARE(messages_, QStringList{QString::fromUtf8("下发参数未被设备确认：198.18.1.10\n不一致：端口")});
    QVERIFY(waitForWrites());

    const auto after = emulator_->state();
    QVERIFY(after);
    const auto* device = after->device(target);
    // The first try and three rounds, each time only the one area that differs.
    QCOMPARE(device->writes.size(), 5 + 3);
    // Each try was received and discarded, so the failure comes from the device and not from
    // datagrams that never arrived.
    for (const auto& write : device->writes)
        QCOMPARE(write.result, QStringLiteral("ignored"));
    QCOMPARE(device->memory, before->device(target)->memory);
    // Waits a little longer to make sure that the failure is reported once and not again for each
    // round.
    QTest::qWait(300);
    QCOMPARE(messages_.size(), 1);
}

// The counterpart to a device that ignores writes: here the write is applied but no read-back is
// answered, so the window cannot know the outcome and must say that, not list fields.
void WindowEndToEndTest::deviceFallingSilentAfterTheWriteIsReported()
{
    const QString target = net1(10);
    // 37 read requests and the five writes, then nothing more.
    QVERIFY(startDevices({target}, {"--silent-after", target + ":42"}));
    const auto before = read();
    QVERIFY2(before, qPrintable("the read did not settle: " + unsettled_));
    // The budget of 42 depends on this: the read has to use up exactly 37, so that the five writes
    // are the last thing the device reacts to.
    QCOMPARE(before->device(target)->replies.size(), 37);
    QVERIFY(choose(target));
    control<QLineEdit>("txtServerPort")->setText(QStringLiteral("9443"));
    control<QPushButton>("btnUp")->click();
    QVERIFY(QTest::qWaitFor([this] { return !messages_.isEmpty(); }, kWaitMs));
    QCOMPARE(messages_, QStringList{QString::fromUtf8("下发参数未被设备确认：198.18.1.10\n设备没有应答")});

    const auto after = emulator_->state();
    QVERIFY(after);
    const auto* device = after->device(target);
    QVERIFY(device->silent);
    // Makes sure there are at least five entries before the loop indexes them. Later entries may
    // be retries sent to a device already silent, so they are not checked.
    QCOMPARE(device->writes.mid(0, 5).size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(device->writes[i].result, QStringLiteral("applied"));
    // The write landed; only its confirmation could not be had.
    QCOMPARE(device->memory.mid(6, 2), QByteArray("\xE3\x24", 2));
}

// Two devices answer under one address, so a unicast write could not be aimed at one of them. The
// window must say so after the read and refuse to write to that address.
void WindowEndToEndTest::sharedAddressIsSaidAndNotWritten()
{
    // Two devices out of the box on one factory address, a third elsewhere.
    QVERIFY(startDevices({net1(10), net1(11)}, {"--shared", net1(10) + "=1"}));
    const auto before = emulator_->state();
    QVERIFY(before);
    // The expected MACs come from the first six bytes of each device's memory, the place from
    // which the window also learns them.
    std::vector<std::string> macs;
    for (const auto& device : before->devices)
        if (device.address == net1(10))
            macs.push_back(device.memory.first(6).toHex(':').toUpper().toStdString());
    QCOMPARE(macs.size(), std::size_t{2});
    QVERIFY(macs[0] != macs[1]);

    // Pressed directly because read() counts replies by address and cannot tell the two devices
    // apart.
    control<QPushButton>("btnRead")->click();
    QVERIFY2(QTest::qWaitFor([this] { return !messages_.isEmpty(); }, kWaitMs), "nothing was said after the read");
    QCOMPARE(messages_, QStringList{QStringLiteral("地址冲突：%1\n同一地址有多台设备应答，请逐台接入后再修改。").arg(net1(10))});
    // Three devices make two rows, as the list has one row per address; the row for the shared one
    // knows both MACs.
    QCOMPARE(rows().size(), 2);
    QCOMPARE(rows().count(net1(10)), 1);
    // Either device may answer first, so both lists are sorted before they are compared.
    auto heard = row(net1(10))->macs();
    std::sort(heard.begin(), heard.end());
    std::sort(macs.begin(), macs.end());
    QCOMPARE(heard, macs);
    QVERIFY(!row(net1(11))->conflict());

    QVERIFY(choose(net1(10)));
    control<QPushButton>("btnUp")->click();
    // The refusal comes during the click, before anything is sent: one message from the read and
    // one from the button.
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(messages_.last(), QStringLiteral("地址冲突：%1\n不能下发参数").arg(net1(10)));
    // Nothing is expected, so there is no condition to wait for. The fixed second gives a wrongly
    // sent datagram time to arrive and be recorded.
    QTest::qWait(1000);
    const auto after = emulator_->state();
    QVERIFY(after);
    for (const auto& device : after->devices)
        QVERIFY2(device.writes.isEmpty() && device.commands.isEmpty(), qPrintable(device.address));
}

void WindowEndToEndTest::unitsOnTheirOwnLinksAreSaidAsOnASwitch()
{
    // Each unit with an Ethernet link of its own on kvd0, two of them on one
    // address, as on a switch: the broadcast read hears both.
    const QStringList ownLink = qEnvironmentVariable("KORVANE_E2E_OWN_LINK").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(ownLink.contains("--own-link"), "run_in_namespaces.sh sets KORVANE_E2E_OWN_LINK");
    QVERIFY(startDevices({net1(250), net1(60)}, ownLink + QStringList{"--shared", net1(250) + "=1"}));
    const auto before = emulator_->state();
    QVERIFY(before && before->devices.size() == 3);
    // Three different link names show that the emulator gave each unit its own link, including the
    // two that share an address.
    QStringList links;
    for (const auto& device : before->devices)
        links << device.link;
    links.removeDuplicates();
    QCOMPARE(links.size(), 3);

    control<QPushButton>("btnRead")->click();
    QVERIFY2(QTest::qWaitFor([this] { return !messages_.isEmpty(); }, kWaitMs), "nothing was said after the read");
    QCOMPARE(messages_, QStringList{QStringLiteral("地址冲突：%1\n同一地址有多台设备应答，请逐台接入后再修改。").arg(net1(250))});
    // The message about the conflict can come before the other device is listed, so the second row
    // is waited for as well.
    QVERIFY(QTest::qWaitFor([this] { return rows().size() == 2; }, kWaitMs));
    QCOMPARE(row(net1(250))->macs().size(), std::size_t{2});
    QVERIFY(!row(net1(60))->conflict());
    const auto* single = row(net1(60));
    QVERIFY(single && single->record);
    // The units are reported in the order they were started, with the extra one right after its
    // original: 0 and 1 share host 250, and 2 is host 60.
    QCOMPARE(single->record->mac->toString(), before->devices[2].mac.toStdString());
}

void WindowEndToEndTest::deviceInAnotherSubnetIsWrittenThroughItsAdapter()
{
    // A unit on kvd0's switch whose address lies in none of this
    // namespace's networks, which have no route to it either: the window
    // reaches it out of the adapter it answered on, with nothing said.
    const QStringList ownLink = qEnvironmentVariable("KORVANE_E2E_OWN_LINK").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(ownLink.contains("--own-link"), "run_in_namespaces.sh sets KORVANE_E2E_OWN_LINK");
    const QString target = QStringLiteral("198.19.1.250");
    QVERIFY(startDevices({net1(60), target}, ownLink));
    const auto before = read();
    QVERIFY2(before, qPrintable("the read did not settle: " + unsettled_));
    QVERIFY(row(target) && row(target)->record);

    QVERIFY(choose(target));
    control<QLineEdit>("txtServerPort")->setText(QStringLiteral("9444"));
    control<QPushButton>("btnUp")->click();
    QVERIFY(waitForWrites());
    // A complaint could come shortly after the write has ended; the pause makes the check for
    // silence meaningful.
    QTest::qWait(300);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char(','))));

    const auto after = emulator_->state();
    QVERIFY(after);
    const auto* device = after->device(target);
    QVERIFY(device);
    // Five applied writes and no repeats: the datagrams found the device at the first try.
    QCOMPARE(device->writes.size(), 5);
    for (const auto& write : device->writes)
        QCOMPARE(write.result, QStringLiteral("applied"));
    // The neighbour on the same switch must not be written to, which a fallback to broadcast or to
    // the wrong address could do.
    QCOMPARE(after->device(net1(60))->writes.size(), 0);
    // The record gets the new port from the read-back, so the device's answers also found their
    // way back from the foreign subnet.
    QCOMPARE(row(target)->record->settings.serverPort, std::optional<std::uint16_t>(9444));
}

// The window consists of widgets, so this test needs the main function that sets up a full GUI
// application.
QTEST_MAIN(WindowEndToEndTest)
#include "window_e2e_test.moc"
