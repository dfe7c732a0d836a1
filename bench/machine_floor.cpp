// machine_floor: what this machine charges for the primitives our lookups and
// loads are made of, to tell a slow step from a floor.
//
//   machine_floor [FILE]
//
// Prints: a dependent random load over 10 MB (huge pages) and 48 MB; a null
// system call; a 57-byte pread at random places of FILE (a range file, in the
// page cache); lookups shaped like a mapped GetByID over FILE, with more and more
// work each, and doing a GetByID's work leanly; the first store to fresh 4-KB
// pages and to fresh 2-MB pages.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include <peptideindex/common/HugePages.h>
#include <peptideindex/format/IndexRecordIO.h>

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

// What the lookups below read: a range file's records (mapped) and a 10-MB store of
// letters on 2-MB pages, with identifiers at random whose neighbours exist.
struct CLookupSetup {
    const unsigned char *pFile;
    size_t tRecords;
    static constexpr size_t STORE = size_t(10) << 20;
    char *pStore = nullptr;
    std::vector<uint32_t> vtID;

    CLookupSetup(const unsigned char *p, size_t n) : pFile(p), tRecords(n)
    {
        pStore = n >= 3 ? Fresh(STORE, true) : nullptr;
        if (!pStore)
            return;
        for (size_t i = 0; i < STORE; ++i)
            pStore[i] = static_cast<char>('A' + i % 20);
        std::mt19937 rng(3);
        vtID.resize(2000000);
        for (uint32_t &t : vtID)
            t = 1 + rng() % (n - 2);
    }
    ~CLookupSetup()
    {
        if (pStore)
            munmap(pStore, STORE);
    }
    CLookupSetup(const CLookupSetup &) = delete;
    CLookupSetup &operator=(const CLookupSetup &) = delete;
    const unsigned char *Record(uint32_t t) const { return pFile + size_t(t) * PeptideIndex::PEP_EX_RECORD_SIZE; }
    // The store's letters at the place a record gives (kept inside the store).
    const char *Letters(uint32_t tPos) const { return pStore + tPos % (STORE - 128); }
};

// Independent lookups shaped like a mapped GetByID: a record at random, then a load
// in the store at the place the record gives, then about nWork instructions that wait
// on neither. The processor overlaps one lookup's two misses with the next lookup's
// only while both fit the window of instructions it keeps in flight: millions of
// lookups a second as the work grows.
double LookupsPerUs(const CLookupSetup &setup, int nWork)
{
    uint64_t s = 0, q = 0;
    const auto t0 = Clock::now();
    for (uint32_t t : setup.vtID) {
        uint64_t w;
        std::memcpy(&w, setup.Letters(PeptideIndex::GetU32LE(setup.Record(t) + 4)), 8);
        s += w;
        for (int k = 0; k < nWork / 4; ++k) { // four instructions a step, a chain of its own
            __asm__ volatile("" : "+r"(q));
            q += uint64_t(k);
        }
    }
    const double lfNs = NsSince(t0, setup.vtID.size());
    std::printf("%s", s + q == 42 ? " " : "");
    return 1000 / lfNs;
}

// The same lookups doing what a GetByID(_PEP_SQ_EX&) must, written lean: the record
// and its neighbours' masses in order, its letters copied into a string and weighed
// residue by residue (about 150 instructions for 23 letters).
double LeanGetByIDPerUs(const CLookupSetup &setup)
{
    using PeptideIndex::GetU32LE;
    using PeptideIndex::PEP_EX_RECORD_SIZE;
    uint32_t atWeight[256];
    for (uint32_t i = 0; i < 256; ++i)
        atWeight[i] = 1000 * i;
    std::string str;
    uint64_t tBad = 0;
    const auto t0 = Clock::now();
    for (uint32_t t : setup.vtID) {
        const unsigned char *r = setup.Record(t);
        const uint32_t tMass = GetU32LE(r);
        tBad += (GetU32LE(r - PEP_EX_RECORD_SIZE) > tMass) | (tMass > GetU32LE(r + PEP_EX_RECORD_SIZE));
        const unsigned tLen = 8 + (r[16] & 31); // a length the lookups spread over 8-39
        str.assign(setup.Letters(GetU32LE(r + 4)), tLen);
        uint64_t tSum = 0;
        for (char c : str)
            tSum += atWeight[static_cast<unsigned char>(c)];
        tBad += tSum == tMass;
    }
    const double lfNs = NsSince(t0, setup.vtID.size());
    std::printf("%s", tBad == 42 ? " " : "");
    return 1000 / lfNs;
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
            void *pMap = mmap(nullptr, size_t(tSize), PROT_READ, MAP_SHARED, fd, 0);
            if (pMap != MAP_FAILED) {
                {
                    const CLookupSetup setup(static_cast<const unsigned char *>(pMap),
                                             size_t(tSize) / PeptideIndex::PEP_EX_RECORD_SIZE);
                    if (setup.pStore) {
                        for (int nWork : {0, 100, 200, 400, 800})
                            std::printf("lookups, ~%3d instructions each:    %6.2f M/s\n", nWork,
                                        LookupsPerUs(setup, nWork));
                        std::printf("lean GetByID-shaped lookups:         %6.2f M/s\n", LeanGetByIDPerUs(setup));
                    }
                }
                munmap(pMap, size_t(tSize));
            }
        }
        if (fd >= 0)
            close(fd);
    }
    std::printf("first store, fresh 4-KB page:        %6.1f us\n", FreshPageUs(false));
    std::printf("first store, fresh 2-MB page:        %6.1f us\n", FreshPageUs(true));
    return 0;
}
