#ifndef PEPTIDEINDEX_NOINITALLOCATOR_H
#define PEPTIDEINDEX_NOINITALLOCATOR_H

// An allocator whose resize leaves plain records as the memory held them: the
// record buffers are resized to a range's room and then every record is written
// by generation (or copied in), so zero-filling them first only costs a pass over
// hundreds of megabytes. Records with a constructor or destructor that does work
// are constructed as usual; copies and emplacements are constructed as usual.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace PeptideIndex {

template <class T>
class CNoInitAllocator : public std::allocator<T> {
public:
    template <class U> struct rebind {
        using other = CNoInitAllocator<U>;
    };

    CNoInitAllocator() noexcept = default;
    template <class U> CNoInitAllocator(const CNoInitAllocator<U> &) noexcept {}

    template <class U> void construct(U *p) noexcept(std::is_nothrow_default_constructible<U>::value)
    {
        if constexpr (!(std::is_trivially_copyable<U>::value && std::is_trivially_destructible<U>::value))
            ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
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
