// machine_floor: what this machine charges for the primitives our lookups and
// loads are made of, to tell a slow step from a floor.
//
//   machine_floor [FILE]
//
// Prints: a dependent random load over 10 MB (huge pages) and 48 MB; a null
// system call; a 57-byte pread at random places of FILE (a range file, in the
// page cache); the first store to fresh 4-KB pages and to fresh 2-MB pages.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include <peptideindex/common/HugePages.h>

namespace {

using Clock = std::chrono::steady_clock;

double NsSince(Clock::time_point t0, size_t n)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / double(n);
}

// Fresh memory as the builders and stores take it (2-MB pages), or held to 4-KB pages.
char *Fresh(size_t tBytes, bool bHuge)
{
    if (bHuge)
        return static_cast<char *>(proteomics_sdk::MapHugePages(tBytes));
    void *p = mmap(nullptr, tBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    madvise(p, tBytes, MADV_NOHUGEPAGE);
    return static_cast<char *>(p);
}

// Each load's place depends on the one before: the latency, not the bandwidth.
double DependentLoadNs(size_t tMB, bool bHuge)
{
    const size_t tBytes = tMB << 20;
    char *p = Fresh(tBytes, bHuge);
    if (!p)
        return -1;
    std::memset(p, 1, tBytes);
    std::mt19937 rng(1);
    std::vector<uint32_t> vtLine(2000000);
    for (uint32_t &t : vtLine)
        t = rng() % (tBytes / 64);
    uint64_t s = 0;
    const auto t0 = Clock::now();
    for (uint32_t t : vtLine)
        s += static_cast<unsigned char>(p[((t + (s & 1)) % (tBytes / 64)) * 64]);
    const double ns = NsSince(t0, vtLine.size());
    std::printf("%s", s == 42 ? " " : "");
    return ns;
}

double FreshPageUs(bool bHuge)
{
    const size_t tBytes = size_t(16) << 20, tStep = bHuge ? size_t(2) << 20 : 4096;
    char *p = Fresh(tBytes, bHuge);
    if (!p)
        return -1;
    const auto t0 = Clock::now();
    for (size_t i = 0; i < tBytes; i += tStep)
        std::memset(p + i, 1, bHuge ? tStep : 64);
    return NsSince(t0, tBytes / tStep) / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    std::printf("dependent load, 10 MB on 2-MB pages: %6.0f ns\n", DependentLoadNs(10, true));
    std::printf("dependent load, 48 MB on 4-KB pages: %6.0f ns\n", DependentLoadNs(48, false));
    const size_t N = 300000;
    auto t0 = Clock::now();
    for (size_t i = 0; i < N; ++i)
        syscall(SYS_getppid);
    std::printf("null system call:                    %6.0f ns\n", NsSince(t0, N));
    if (argc > 1) {
        const int fd = open(argv[1], O_RDONLY);
        const off_t tSize = fd >= 0 ? lseek(fd, 0, SEEK_END) : 0;
        if (tSize > 64) {
            std::mt19937 rng(2);
            char ac[64];
            size_t tSum = 0;
            t0 = Clock::now();
            for (size_t i = 0; i < N; ++i)
                tSum += pread(fd, ac, 57, off_t(rng() % uint64_t(tSize - 64)));
            std::printf("57-byte pread at random:             %6.0f ns%s\n", NsSince(t0, N), tSum ? "" : "!");
        }
        if (fd >= 0)
            close(fd);
    }
    std::printf("first store, fresh 4-KB page:        %6.1f us\n", FreshPageUs(false));
    std::printf("first store, fresh 2-MB page:        %6.1f us\n", FreshPageUs(true));
    return 0;
}
