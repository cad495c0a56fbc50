#pragma once

#include "app/frm_main.h"
#include "platform/byte_array_bridge.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/emulated_link.h"
#include "tests/support/sample_device.h"
#include "tests/support/window_controls.h"
#include "protocol/memory_map.h"
#include "protocol/block_reply.h"
#include "protocol/parameter_memory.h"
#include "protocol/read_sequence.h"
#include "protocol/write_sequence.h"

#include <QComboBox>
#include <QDate>
#include <QStringList>
#include <QtTest>

#include <memory>
#include <string>

using korvane::frmMain;
namespace sample = korvane::sample;

// One window on an in-memory link, with the messages it shows collected.
struct WindowUnderTest {
    explicit WindowUnderTest(QDate today = QDate(2024, 3, 5), QStringList serialPorts = {})
    {
        window = std::make_unique<frmMain>(
            link, [this](const QString& text) { messages.append(text); }, [today] { return today; },
            [serialPorts] { return serialPorts; });
        // As once the window has been painted: every control there, the
        // port opened.
        window->finishOpening();
    }

    template <class Control>
    Control* control(const char* name) const
    {
        return korvane::test::findControl<Control>(*window, name);
    }

    // Shows the window and waits until it can take the keyboard.
    bool showActive()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    void choose(int row) { control<QComboBox>("pmuBoxAddr")->setCurrentIndex(row); }

    // With no devices added, only what a test delivers arrives.
    EmulatedLink link;
    QStringList messages;
    std::unique_ptr<frmMain> window;
};

inline QByteArray blockReply(const korvane::ParameterMemory& memory, std::uint16_t offset)
{
    const auto block = memory.readBlock(offset);
    if (!block)
        qFatal("no block of the memory at offset %u", unsigned{offset});
    return korvane::toByteArray(korvane::encodeBlockReply(offset, block->data));
}

// The device at source answers the blocks at the given offsets.
inline void answer(MemoryLink& link, const QString& source, const korvane::ParameterMemory& memory,
                   std::initializer_list<std::uint16_t> offsets)
{
    for (std::uint16_t offset : offsets)
        link.deliver(source, blockReply(memory, offset));
}

// The device at source answers a whole read.
inline void answerRead(MemoryLink& link, const QString& source, const korvane::ParameterMemory& memory)
{
    for (std::uint16_t offset : korvane::kReadSequenceOffsets)
        link.deliver(source, blockReply(memory, offset));
}
