/*
 * Recognises gzip files by their first two bytes and unpacks one to a given path through zlib, in
 * blocks of up to 1 MiB. Failed reads and writes are thrown, and both handles are closed by their
 * owners as the exception passes. An output file written in part stays on disk for the caller to
 * deal with.
 */
#include <peptideindex/tools/common/Gunzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <zlib.h>

namespace suitetools {

namespace {

struct CGzCloser {
    void operator()(gzFile gz) const { gzclose(gz); }
};
using GzPtr = std::unique_ptr<std::remove_pointer_t<gzFile>, CGzCloser>;

} // namespace

bool IsGzipFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    unsigned char ac[2] = {};
    in.read(reinterpret_cast<char *>(ac), 2);
    // A missing file or one shorter than two bytes counts as not compressed.
    return in.gcount() == 2 && ac[0] == 0x1f && ac[1] == 0x8b;
}

void Gunzip(const std::string &strGz, const std::string &strOut)
{
    GzPtr gz(gzopen(strGz.c_str(), "rb"));
    if (!gz)
        throw std::runtime_error("cannot open " + strGz);
    // Has an effect only before the first read.
    gzbuffer(gz.get(), 1 << 17);
    std::unique_ptr<FILE, int (*)(FILE *)> fp(std::fopen(strOut.c_str(), "wb"), &std::fclose);
    if (!fp)
        throw std::runtime_error("cannot write " + strOut + ": " + std::strerror(errno));
    std::vector<char> vcBuf(1 << 20);
    for (;;) {
        const int n = gzread(gz.get(), vcBuf.data(), static_cast<unsigned>(vcBuf.size()));
        if (n < 0) {
            int nErr = 0;
            throw std::runtime_error(strGz + " is damaged or cut short: " + gzerror(gz.get(), &nErr));
        }
        if (n == 0)
            break;
        if (std::fwrite(vcBuf.data(), 1, size_t(n), fp.get()) != size_t(n))
            throw std::runtime_error("cannot write " + strOut + ": " + std::strerror(errno));
    }
    // gzread reports a truncated stream only through gzerror at its end.
    int nErr = Z_OK;
    gzerror(gz.get(), &nErr);
    if (nErr != Z_OK && nErr != Z_STREAM_END)
        throw std::runtime_error(strGz + " is damaged or cut short");
    // release gives up ownership so that the file is not closed twice. Buffered data is written
    // out here, so a full disk may show only now.
    if (std::fclose(fp.release()) != 0)
        throw std::runtime_error("cannot write " + strOut + ": " + std::strerror(errno));
}

} // namespace suitetools
