// Runs under wine against the cross-built prefix: every library the server
// links, through the calls the server makes, on files this program writes
// itself under a name that is not ASCII (Windows wants UTF-16 there).
#include <vips/vips.h>
#include <vips/vips8>

#include <boost/json/src.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <minizip/iowin32.h>  // after zip.h/unzip.h: it uses their OF() and types

#include <qrcodegen.hpp>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok && vips_error_buffer()[0]) std::printf("     vips: %s", vips_error_buffer());
    vips_error_clear();
    std::fflush(stdout);
    (ok ? passed : failed)++;
}

std::wstring wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string read_all(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int, char** argv) {
    check(VIPS_INIT(argv[0]) == 0, "vips_init");

    // A folder of our own, named in UTF-8 with characters beyond Latin-1.
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    const std::string dir_utf8 = [&] {
        const int n = WideCharToMultiByte(CP_UTF8, 0, tmp, -1, nullptr, 0, nullptr, nullptr);
        std::string s(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, tmp, -1, s.data(), n, nullptr, nullptr);
        s.resize(static_cast<size_t>(n - 1));
        return s + "razorezi-smoke-\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0";  // "папка"
    }();
    CreateDirectoryW(wide(dir_utf8).c_str(), nullptr);
    const std::string jpeg = dir_utf8 + "\\\xc3\xa9t\xc3\xa9.jpg";  // "été.jpg"
    const std::string png = dir_utf8 + "\\thumb.png";
    const std::string webp = dir_utf8 + "\\thumb.webp";

    // A 240x160 gradient, saved as JPEG.
    VipsImage* xyz = nullptr;
    VipsImage* pixels = nullptr;
    check(vips_xyz(&xyz, 240, 160, nullptr) == 0, "vips_xyz");
    VipsImage* band0 = nullptr;
    check(vips_extract_band(xyz, &band0, 0, nullptr) == 0 && vips_cast_uchar(band0, &pixels, nullptr) == 0,
          "gradient");
    check(vips_jpegsave(pixels, jpeg.c_str(), "Q", 90, nullptr) == 0, "jpegsave to " + jpeg);
    DWORD attrs = GetFileAttributesW(wide(jpeg).c_str());
    check(attrs != INVALID_FILE_ATTRIBUTES, "the JPEG is where its UTF-16 name says");

    // The thumbnail: fits 60x60, keeps 3:2.
    VipsImage* thumb = nullptr;
    {
        // vips_thumbnail reads its file once, front to back: rendered to
        // memory, the result can be saved twice.
        VipsImage* lazy = nullptr;
        check(vips_thumbnail(jpeg.c_str(), &lazy, 60, nullptr) == 0 && (thumb = vips_image_copy_memory(lazy)),
              "vips_thumbnail");
        if (lazy) g_object_unref(lazy);
    }
    if (thumb) {
        check(vips_image_get_width(thumb) == 60 && vips_image_get_height(thumb) == 40,
              "thumbnail is 60x40 (" + std::to_string(vips_image_get_width(thumb)) + "x" +
                  std::to_string(vips_image_get_height(thumb)) + ")");
        check(vips_image_write_to_file(thumb, png.c_str(), nullptr) == 0, "pngsave");
        check(vips_webpsave(thumb, webp.c_str(), "Q", 80, nullptr) == 0, "webpsave");
    }
    for (const std::string* path : {&png, &webp}) {
        VipsImage* back = vips_image_new_from_file(path->c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        double avg = -1;
        const bool sized = back && vips_image_get_width(back) == 60 && vips_image_get_height(back) == 40;
        if (sized && vips_avg(back, &avg, nullptr) != 0) avg = -1;
        // The gradient runs 0..239 from left to right: its mean is near 120.
        check(sized && avg > 100 && avg < 140, "reloaded " + *path + " (mean " + std::to_string(avg) + ")");
        if (back) g_object_unref(back);
    }
    // TIFF through libtiff, and GIF through vips's own decoder (no GIF
    // writer is built, so a 2x1 GIF is spelled out: one white, one black).
    if (thumb) {
        const std::string tiff = dir_utf8 + "\\thumb.tif";
        VipsImage* back = nullptr;
        check(vips_tiffsave(thumb, tiff.c_str(), "compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE, nullptr) == 0 &&
                  (back = vips_image_new_from_file(tiff.c_str(), nullptr)) && vips_image_get_width(back) == 60,
              "tiffsave and reload");
        if (back) g_object_unref(back);
    }
    static const unsigned char gif[] = {
        'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,  // 2x1, 2-colour global table
        0xFF, 0xFF, 0xFF, 0, 0, 0,                          // white, black
        ',', 0, 0, 0, 0, 2, 0, 1, 0, 0,                     // image descriptor
        2, 2, 0x44, 0x0A, 0,                                // LZW, 3-bit codes: clear, 0, 1, end
        ';'};
    VipsImage* gif_image = vips_image_new_from_buffer(gif, sizeof gif, "", nullptr);
    double* left = nullptr;
    double* right = nullptr;
    int n = 0;
    check(gif_image && vips_image_get_width(gif_image) == 2 && vips_image_get_height(gif_image) == 1 &&
              vips_getpoint(gif_image, &left, &n, 0, 0, nullptr) == 0 &&
              vips_getpoint(gif_image, &right, &n, 1, 0, nullptr) == 0 && left[0] == 255 && right[0] == 0,
          "gif decoded: white then black");
    g_free(left);
    g_free(right);
    if (gif_image) g_object_unref(gif_image);

    // The C++ binding, as the server uses it: a thumbnail to a JPEG buffer.
    try {
        vips::VImage image = vips::VImage::thumbnail(jpeg.c_str(), 32);
        void* buf = nullptr;
        size_t len = 0;
        image.write_to_buffer(".jpg", &buf, &len, vips::VImage::option()->set("Q", 75));
        check(len > 100 && static_cast<unsigned char*>(buf)[0] == 0xFF && static_cast<unsigned char*>(buf)[1] == 0xD8,
              "vips-cpp jpeg buffer, " + std::to_string(len) + " bytes");
        g_free(buf);
    } catch (const vips::VError& e) {
        check(false, std::string("vips-cpp: ") + e.what());
    }
    for (VipsImage* im : {xyz, band0, pixels, thumb}) if (im) g_object_unref(im);

    // minizip, through the UTF-16 file functions, into the non-ASCII folder.
    const std::string zip_path = dir_utf8 + "\\\xd0\xb0\xd1\x80\xd1\x85\xd0\xb8\xd0\xb2.zip";  // "архив.zip"
    const std::wstring zip_wide = wide(zip_path);
    const std::string payload = read_all(wide(png));
    check(payload.size() > 8 && payload.compare(1, 3, "PNG") == 0, "thumbnail bytes read back");
    zlib_filefunc64_def ff;
    fill_win32_filefunc64W(&ff);
    zipFile zf = zipOpen2_64(zip_wide.c_str(), APPEND_STATUS_CREATE, nullptr, &ff);
    check(zf != nullptr, "zipOpen2_64 " + zip_path);
    if (zf) {
        zip_fileinfo info{};
        const char* entry = "\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe/thumb.png";  // "фото/thumb.png"
        check(zipOpenNewFileInZip4_64(zf, entry, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                      1 << 11 /* UTF-8 name */, 1) == ZIP_OK &&
                  zipWriteInFileInZip(zf, payload.data(), static_cast<unsigned>(payload.size())) == ZIP_OK &&
                  zipCloseFileInZip(zf) == ZIP_OK,
              "zip entry written");
        check(zipClose(zf, nullptr) == ZIP_OK, "zip closed");
    }
    unzFile uf = unzOpen2_64(zip_wide.c_str(), &ff);
    check(uf != nullptr && unzGoToFirstFile(uf) == UNZ_OK && unzOpenCurrentFile(uf) == UNZ_OK, "unzip opens entry");
    if (uf) {
        std::string back(payload.size() + 16, '\0');
        const int got = unzReadCurrentFile(uf, back.data(), static_cast<unsigned>(back.size()));
        back.resize(got > 0 ? static_cast<size_t>(got) : 0);
        check(back == payload, "unzipped bytes equal the thumbnail (" + std::to_string(got) + ")");
        check(unzCloseCurrentFile(uf) == UNZ_OK, "entry CRC checks");
        unzClose(uf);
    }

    // qrcodegen: version 1 holds a short text; a finder pattern's corner is dark.
    const auto qr = qrcodegen::QrCode::encodeText("http://127.0.0.1:8080/#1234", qrcodegen::QrCode::Ecc::MEDIUM);
    check(qr.getSize() >= 21 && (qr.getSize() - 17) % 4 == 0 && qr.getModule(0, 0) && !qr.getModule(7, 7),
          "qr code size " + std::to_string(qr.getSize()));

    // Boost.JSON (header-only through src.hpp) and Asio with a worker thread.
    const auto value = boost::json::parse(R"({"name":"été","sizes":[1,2,3]})");
    check(value.at("sizes").as_array().size() == 3 && value.at("name").as_string() == "\xc3\xa9t\xc3\xa9" &&
              boost::json::serialize(value) == R"({"name":"été","sizes":[1,2,3]})",
          "boost json round trip");
    boost::asio::io_context io;
    int ran = 0;
    boost::asio::post(io, [&] { ran = 42; });
    std::thread worker([&] { io.run(); });
    worker.join();
    check(ran == 42, "asio ran a handler on a std::thread");

    vips_shutdown();
    std::printf("smoke: %d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
