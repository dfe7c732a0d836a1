#ifndef PEPTIDEINDEX_NOINITALLOCATOR_H
#define PEPTIDEINDEX_NOINITALLOCATOR_H

// An allocator whose resize leaves plain records as the memory held them: the
// record buffers are resized to a range's room and then every record is written
// by generation (or copied in), so zero-filling them first only costs a pass over
// hundreds of megabytes. Records with a constructor or destructor that does work
// are constructed as usual; copies and emplacements are constructed as usual.
//
// Large buffers are mapped on 2-MB bounds and ask for 2-MB pages. On virtual
// machines the first store to each fresh 4-KB page costs about 2 us even after
// the system has faulted it in (the host maps it then): placing a tryptic
// build's records paid that at nearly every record. A huge page pays it once
// per 2 MB. A hint: where it is refused, the pages are plain.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <peptideindex/common/HugePages.h>

namespace PeptideIndex {

template <class T>
class CNoInitAllocator : public std::allocator<T> {
public:
    template <class U> struct rebind {
        using other = CNoInitAllocator<U>;
    };

    CNoInitAllocator() noexcept = default;
    template <class U> CNoInitAllocator(const CNoInitAllocator<U> &) noexcept {}

    T *allocate(size_t n)
    {
        if (!_Mapped(n))
            return std::allocator<T>::allocate(n);
        void *p = proteomics_sdk::MapHugePages(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n) noexcept
    {
        if (!_Mapped(n))
            std::allocator<T>::deallocate(p, n);
        else
            proteomics_sdk::UnmapHugePages(p, n * sizeof(T));
    }

    template <class U> void construct(U *p) noexcept(std::is_nothrow_default_constructible<U>::value)
    {
        if constexpr (!(std::is_trivially_copyable<U>::value && std::is_trivially_destructible<U>::value))
            ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }

private:
    // Buffers of 4 MB and more; not under AddressSanitizer, which watches only its own heap.
    static bool _Mapped(size_t n)
    {
#if defined(__SANITIZE_ADDRESS__)
        (void)n;
        return false;
#else
        return n >= (size_t(4) << 20) / sizeof(T);
#endif
    }
};

template <class T, class U> bool operator==(const CNoInitAllocator<T> &, const CNoInitAllocator<U> &) noexcept
{
    return true;
}
template <class T, class U> bool operator!=(const CNoInitAllocator<T> &, const CNoInitAllocator<U> &) noexcept
{
    return false;
}

// A buffer of working records (or of their list offsets) that the builder fills itself.
template <class T> using RecordVector = std::vector<T, CNoInitAllocator<T>>;

} // namespace PeptideIndex

#endif
