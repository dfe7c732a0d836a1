#ifndef PEPTIDEINDEX_MAPPEDFILE_H
#define PEPTIDEINDEX_MAPPEDFILE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

class ACE_Mem_Map;

namespace PeptideIndex {

// A whole file mapped read-only and shared, together with the handle it was
// mapped over (the mapping does not close a handle it was given); both go
// with the object.
class CMappedFile {
public:
    enum class MapResult { Mapped, CannotOpen, CannotMap };

    CMappedFile() = default;
    CMappedFile(CMappedFile &&other) noexcept { *this = std::move(other); }
    CMappedFile &operator=(CMappedFile &&other) noexcept
    {
        m_pMap = std::move(other.m_pMap);
        m_bMapped = std::exchange(other.m_bMapped, false);
        m_pData = std::exchange(other.m_pData, nullptr);
        m_tSize = std::exchange(other.m_tSize, 0);
        return *this;
    }

    // Replaces the current mapping; on failure nothing stays open. An empty
    // file cannot be mapped: it gives an empty view and keeps no handle.
    MapResult Map(const std::string &strPath);
    void Release();
    bool IsMapped() const { return m_bMapped; }
    size_t Size() const { return m_tSize; }
    // The view itself (Size() bytes), valid until Release or the next Map.
    const unsigned char *Data() const { return m_pData; }
    // The tSize bytes at tOffset in place, or null when they pass the end.
    const unsigned char *Peek(uint64_t tOffset, size_t tSize) const
    {
        return _Holds(tOffset, tSize) ? m_pData + tOffset : nullptr;
    }
    // Copies tSize bytes at tOffset; false, copying nothing, unless all lie inside.
    bool CopyOut(uint64_t tOffset, unsigned char *p, size_t tSize) const
    {
        if (!_Holds(tOffset, tSize))
            return false;
        if (tSize)
            std::memcpy(p, m_pData + tOffset, tSize);
        return true;
    }

private:
    // Whether the view holds all tSize bytes at tOffset.
    bool _Holds(uint64_t tOffset, size_t tSize) const
    {
        return m_bMapped && tOffset <= m_tSize && tSize <= m_tSize - tOffset;
    }
    struct CUnmap {
        void operator()(ACE_Mem_Map *pMap) const;
    };
    std::unique_ptr<ACE_Mem_Map, CUnmap> m_pMap;
    bool m_bMapped = false;
    // The view, kept here so reads need no call into the mapping.
    const unsigned char *m_pData = nullptr;
    size_t m_tSize = 0;
};

} // namespace PeptideIndex

#endif
