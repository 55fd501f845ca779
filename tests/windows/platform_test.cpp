// The Windows side of the platform layer, run under Windows (or wine).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dns_sd.hpp"
#include "platform/file_read.hpp"
#include "platform/network_names.hpp"
#include "platform/file_send.hpp"
#include "platform/path_text.hpp"
#include "platform/plugin_library.hpp"
#include "platform/process.hpp"
#include "platform/unique_file.hpp"

namespace razorezi::platform {
namespace {

namespace asio = boost::asio;

TEST(PathText, Utf8AndUtf16RoundTripEveryPlane) {
    const std::string texts[] = {"", "plain.txt", "Gr\u00fc\u00dfe/\u0444\u0430\u0439\u043b.txt",
                                 "\U0001F4C1 share", "\u4e2d\u6587\\x"};
    for (const auto& text : texts) {
        EXPECT_EQ(utf8_of(std::wstring_view(utf16_of(text))), text) << text;
        EXPECT_EQ(utf8_of(path_of_utf8(text)), text) << text;
    }
    // Worked through: 0x1F4C1 - 0x10000 = 0xF4C1; its upper ten bits 0x3D give D83D and its lower
    // ten 0xC1 give DCC1.
    EXPECT_EQ(utf16_of("\U0001F4C1"), std::wstring(L"\xD83D\xDCC1"));
    // The literals are split before b because b is a hex digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(utf16_of("a\xFF" "b"), std::wstring(L"a\xFFFD" L"b"));  // invalid byte: replacement character
}

TEST(PathText, TheExecutableIsThisTestProgram) {
    const auto exe = executable_file();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.filename().wstring(), L"platform_tests.exe");
}

TEST(PluginLibrary, LoadsASystemLibraryAndRefusesAMissingOne) {
    EXPECT_EQ(plugin_file_name("razorezi_launcher"), "razorezi_launcher.dll");
    // A missing library is reported as a null result, not as an exception.
    EXPECT_EQ(PluginLibrary::load(executable_file().parent_path() / "no_such_plugin.dll"), nullptr);
    wchar_t system[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const auto kernel = PluginLibrary::load(std::filesystem::path(system) / L"kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(kernel->symbol("GetTickCount"), nullptr);
    EXPECT_EQ(kernel->symbol("NoSuchFunctionAnywhere"), nullptr);
}

TEST(Process, DescriptorRoomIsLarge) { EXPECT_GE(raise_descriptor_limit(), std::size_t{1024}); }

// A file of known bytes, removed afterwards.
struct TempFile {
    // The accented letter makes the tests depend on wide-character paths. The name is fixed, so
    // only one TempFile may be alive at a time.
    std::filesystem::path path = std::filesystem::temp_directory_path() / L"razorezi-send-\u00e9.bin";
    std::string bytes;
    explicit TempFile(std::size_t size) {
        // i * 7 alone repeats every 256 bytes; adding i / 251 breaks that, so byte 0 is 0 but byte
        // 256 is 1, and data read from a wrong offset shows up.
        for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a test opens the file.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// Sends [offset, offset + count) of `file` over a loopback connection with
// send_file_range; gives what the peer received, or throws what the send threw.
std::string send_over_loopback(const TempFile& file, std::uint64_t offset, std::uint64_t count) {
    HANDLE handle = ::CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the test file");
    asio::io_context context;
    // Port 0 lets the system choose a free port, which local_endpoint() then tells the client.
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::make_address_v4("127.0.0.1"), 0});
    asio::ip::tcp::socket client(context);
    // Connecting before accept() works on one thread because the listening socket queues the
    // connection.
    client.connect(acceptor.local_endpoint());
    asio::ip::tcp::socket server = acceptor.accept();
    // The coroutine starts only in context.run(), and an exception from it is kept in the future
    // until get().
    auto sent = asio::co_spawn(
        context,
        [&]() -> asio::awaitable<void> {
            co_await send_file_range(server, handle, offset, count);
            server.shutdown(asio::ip::tcp::socket::shutdown_send);
        },
        asio::use_future);
    std::string received;
    // The peer reads on its own thread, since a large range can fill the socket buffers and the
    // send would then wait for a reader that never comes.
    std::thread reader([&] {
        boost::system::error_code ec;
        // The read goes on until the connection ends; ec takes the end-of-file that this normally
        // reports.
        asio::read(client, asio::dynamic_buffer(received), ec);
    });
    context.run();
    // A send that threw skipped the shutdown, so closing here is what ends the reader; join()
    // before it could wait forever.
    server.close();
    reader.join();
    ::CloseHandle(handle);
    // Rethrows a failed send, and comes last so that the thread is joined and the handle closed by
    // then.
    sent.get();
    return received;
}

TEST(FileSend, SendsTheAskedRangeOfTheFile) {
    const TempFile file(3 * 1024 * 1024 + 17);
    EXPECT_EQ(send_over_loopback(file, 0, file.bytes.size()), file.bytes);
    EXPECT_EQ(send_over_loopback(file, 1000, 70000), file.bytes.substr(1000, 70000));
    EXPECT_EQ(send_over_loopback(file, file.bytes.size() - 1, 1), file.bytes.substr(file.bytes.size() - 1));
}

TEST(FileSend, AFileShorterThanPromisedIsAnError) {
    const TempFile file(4096);
    // Only 4096 of the 8192 promised bytes exist, so the send must throw instead of ending short.
    EXPECT_THROW(send_over_loopback(file, 0, 8192), std::runtime_error);
}

TEST(UniqueFile, ClosesItsHandleOnceAndHandsItOverOnMove) {
    const TempFile file(16);
    HANDLE raw = ::CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(raw, INVALID_HANDLE_VALUE);
    DWORD flags = 0;
    {
        UniqueFile owner(raw);
        UniqueFile moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_TRUE(moved);
        // The handle still answers, so the move itself closed nothing.
        EXPECT_TRUE(::GetHandleInformation(raw, &flags));
    }
    EXPECT_FALSE(::GetHandleInformation(raw, &flags));  // closed with its last owner
    // Both values count as empty, because Windows calls report a failed open with one or the
    // other.
    EXPECT_FALSE(UniqueFile(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(UniqueFile(nullptr));
}

TEST(FileRead, ReadsAtAnOffsetAndStopsAtTheEnd) {
    const TempFile file(100000);
    HANDLE handle = ::CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::string buffer(5000, '\0');
    EXPECT_EQ(read_at(handle, buffer.data(), buffer.size(), 70000), 5000u);
    EXPECT_EQ(buffer, file.bytes.substr(70000, 5000));
    // 100000 - 99000 leaves 1000 bytes, so the count falls short of the 5000 asked for; the rest
    // of the buffer is not compared.
    EXPECT_EQ(read_at(handle, buffer.data(), buffer.size(), 99000), 1000u);
    EXPECT_EQ(buffer.substr(0, 1000), file.bytes.substr(99000));
    // An offset past the end gives zero bytes, not an error.
    EXPECT_EQ(read_at(handle, buffer.data(), buffer.size(), 200000), 0u);
    ::CloseHandle(handle);
}

// The namespace these tests run in holds loopback and, where the script
// could make one, an interface with the address RAZOREZI_TEST_LAN_ADDRESS
// (nothing is sent to it).
TEST(NetworkNames, ListsLoopbackAndTheInterfaceMadeForTheTest) {
    const auto listed = interface_list();
    const auto find = [&listed](const std::string& address) {
        return std::find_if(listed.begin(), listed.end(),
                            [&address](const InterfaceAddress& entry) { return entry.address == address; });
    };
    const auto loopback = find("127.0.0.1");
    ASSERT_NE(loopback, listed.end());
    EXPECT_TRUE(loopback->loopback);
    // Without the variable the checks on the second interface are skipped, and the test still
    // passes.
    if (const char* made = std::getenv("RAZOREZI_TEST_LAN_ADDRESS")) {
        const auto lan = find(made);
        ASSERT_NE(lan, listed.end()) << made;
        EXPECT_FALSE(lan->loopback);
        EXPECT_TRUE(lan->up);
        EXPECT_FALSE(lan->interface_name.empty());
    }
    EXPECT_FALSE(computer_name().empty());
}

// Where the system has no DNS-SD service (older Windows, wine), announcing
// says why and nothing else happens; where it has one, the name is .local.
TEST(DnsSd, AnnouncesOrSaysWhyNotAndWithdrawsOnce) {
    auto registrar = system_registrar();
    const AnnounceResult result = registrar->announce({"_http._tcp", "Razorezi on test", 8080});
    // Exactly one must hold: announced with an empty failure text, or not announced with a reason.
    EXPECT_NE(result.announced(), !result.failure.empty()) << result.failure;
    if (result.announced()) {
        EXPECT_TRUE(result.host_name.ends_with(".local")) << result.host_name;
    }
    registrar->withdraw();
    // A second withdrawal must be harmless, also when nothing was announced, as must destroying
    // the registrar afterwards.
    registrar->withdraw();
    registrar.reset();
}

}  // namespace
}  // namespace razorezi::platform
