// Reference counts, identifiers and the start-up handshake, alike for the
// two plug-ins that own a register table.
#include <gtest/gtest.h>

#include <string>

#include "plugin_host.h"

namespace {

using namespace plugintest;

struct Library {
    const char* name;
    const char* path;
    int rows;
};

class TablePlugin : public ::testing::TestWithParam<Library> {};

TEST_P(TablePlugin, CountsReferencesAndAnswersOnlyItsIdentifiers) {
    IPeripheral* p = createPeripheral(GetParam().path);
    ASSERT_NE(p, nullptr);
    // CreateInstance holds the first reference.
    EXPECT_EQ(p->vtbl->AddRef(p), 2u);
    EXPECT_EQ(p->vtbl->Release(p), 1u);

    void* out = nullptr;
    EXPECT_EQ(p->vtbl->QueryInterface(p, &PERIPHERAL_IID_UNKNOWN, &out), 0);
    EXPECT_EQ(out, p);
    out = nullptr;
    EXPECT_EQ(p->vtbl->QueryInterface(p, &PERIPHERAL_IID_PERIPHERAL, &out), 0);
    EXPECT_EQ(out, p);
    EXPECT_EQ(p->vtbl->AddRef(p), 4u);

    // Identifiers differing in one word only, and the other interfaces of the family.
    PeripheralGuid nearly = PERIPHERAL_IID_PERIPHERAL;
    nearly.data4[7] ^= 1;
    for (const PeripheralGuid* other : {&PERIPHERAL_IID_PERIPHERAL_HOST, &PERIPHERAL_IID_LEGACY_PERIPHERAL,
                                        &PERIPHERAL_IID_LEGACY_PERIPHERAL_HOST, &PERIPHERAL_IID_LEGACY_UNUSED,
                                        static_cast<const PeripheralGuid*>(&nearly)}) {
        out = p;
        EXPECT_EQ(p->vtbl->QueryInterface(p, other, &out), PERIPHERAL_E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    // The refused questions added nothing: four references remain.
    EXPECT_EQ(p->vtbl->Release(p), 3u);
    EXPECT_EQ(p->vtbl->Release(p), 2u);
    EXPECT_EQ(p->vtbl->Release(p), 1u);
    // The last one destroys the object (the sanitizers see a leak otherwise).
    EXPECT_EQ(p->vtbl->Release(p), 0u);
}

struct HandshakeCase {
    const char* what;
    bool answersHost;
    int32_t registerResult;
    int32_t statusWordResult;
    int32_t statusResult;
    int32_t expected;
    const char* message;
    bool registers;
    int statusWord;
    int status;
};

TEST_P(TablePlugin, InitHandshake) {
    const HandshakeCase cases[] = {
        {"all accepted", true, 0, 0, 0, 0, "", true, 1, 1},
        {"host refuses its identifier", false, 0, 0, 0, -1, "", false, -1, -1},
        {"table refused", true, 5, 0, 0, -1, "Error occured in adding addresses to the peripheral table\n", true,
         -1, -1},
        {"status word refused", true, 0, -3, 0, -1,
         "Error occured in writing the status word to the peripheral table\n", true, 1, -1},
        {"status refused", true, 0, 0, 1, -1, "Error occured in writing the status to the peripheral table", true,
         1, 1},
    };
    for (const HandshakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        IPeripheral* p = createPeripheral(GetParam().path);
        ASSERT_NE(p, nullptr);
        FakeHost host;
        host.answersHost = c.answersHost;
        host.registerResult = c.registerResult;
        host.statusWordResult = c.statusWordResult;
        host.statusResult = c.statusResult;
        ::testing::internal::CaptureStdout();
        const int32_t result = p->vtbl->Init(p, &host.iface);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(printed, c.message);
        // The plug-in keeps the host reference it asked for.
        EXPECT_EQ(host.refs.load(), c.answersHost ? 1u : 0u);
        EXPECT_EQ(host.registeredCount, c.registers ? GetParam().rows : -1);
        EXPECT_EQ(host.statusWord, c.statusWord);
        EXPECT_EQ(host.status, c.status);
        if (c.registers) {
            // The registered table is the one the plug-in answers from: sorted, without repeats.
            ASSERT_NE(host.table, nullptr);
            for (int i = 1; i < GetParam().rows; ++i) {
                EXPECT_LT(host.table[i - 1].port, host.table[i].port);
            }
            for (int i = 0; i < GetParam().rows; ++i) {
                EXPECT_GE(read(p, host.table[i].port), 0) << "row " << i;
            }
        }
        EXPECT_EQ(p->vtbl->Release(p), 0u);
    }
}

// A debugger's look at the ports is an interface of the same object, counted with it, and shows
// every port as the program's read right after it gives it.
TEST_P(TablePlugin, LooksAtEveryPortAsTheNextReadGivesIt) {
    IPeripheral* p = createPeripheral(GetParam().path);
    ASSERT_NE(p, nullptr);
    FakeHost host;
    ASSERT_EQ(p->vtbl->Init(p, &host.iface), 0);
    {
        const Look look(p);
        ASSERT_NE(look.face, nullptr);
        EXPECT_EQ(look.face->vtbl->AddRef(look.face), 3u);
        EXPECT_EQ(p->vtbl->Release(p), 2u);
        void* out = nullptr;
        EXPECT_EQ(look.face->vtbl->QueryInterface(look.face, &PERIPHERAL_IID_PERIPHERAL, &out), 0);
        EXPECT_EQ(out, p);
        EXPECT_EQ(p->vtbl->Release(p), 2u);
        // Every row, written with a value of its own first (what a port keeps of a write is the
        // plug-in's), and ports beside the table.
        for (int i = 0; i < GetParam().rows; ++i) write(p, host.table[i].port, static_cast<uint8_t>(0x15 + 3 * i));
        for (int i = 0; i < GetParam().rows; ++i) {
            const uint16_t port = host.table[i].port;
            const int seen = look.at(port);
            EXPECT_EQ(look.at(port), seen) << std::hex << port;
            EXPECT_EQ(read(p, port), seen) << std::hex << port;
        }
        for (uint16_t port : {uint16_t(host.table[0].port - 1), uint16_t(host.table[GetParam().rows - 1].port + 1)})
            EXPECT_EQ(look.at(port), -1) << std::hex << port;
    }
    EXPECT_EQ(p->vtbl->Release(p), 0u);
}

INSTANTIATE_TEST_SUITE_P(Timers, TablePlugin,
                         ::testing::Values(Library{"OrvoBTTimers", NV_ORVOBT_TIMERS_PATH, 9},
                                           Library{"OrvoNTimers", NV_ORVON_TIMERS_PATH, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
