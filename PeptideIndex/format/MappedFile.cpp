#include <peptideindex/format/MappedFile.h>

#include <ace/Mem_Map.h>
#include <ace/OS_NS_fcntl.h>
#include <ace/OS_NS_sys_stat.h>
#include <ace/OS_NS_unistd.h>

namespace PeptideIndex {

void CMappedFile::CUnmap::operator()(ACE_Mem_Map *pMap) const
{
    const ACE_HANDLE h = pMap->handle();
    pMap->close();
    if (h != ACE_INVALID_HANDLE)
        ACE_OS::close(h);
    delete pMap;
}

CMappedFile::MapResult CMappedFile::Map(const std::string &strPath)
{
    Release();
    ACE_HANDLE h = ACE_OS::open(strPath.c_str(), O_RDONLY, ACE_DEFAULT_OPEN_PERMS);
    if (h == ACE_INVALID_HANDLE)
        return MapResult::CannotOpen;
    if (ACE_OS::filesize(h) == 0) {
        ACE_OS::close(h);
        m_bMapped = true;
        return MapResult::Mapped;
    }
    auto pMap = std::make_unique<ACE_Mem_Map>();
    // Pages are mapped as they are touched (the kernel maps a cached file's
    // neighbouring pages with each fault): a lookup of a narrow window touches a
    // few pages, and populating the whole file at mapping time cost more CPU than
    // a million random reads save, and its size in resident memory.
    if (pMap->map(h, static_cast<size_t>(-1), PROT_READ, ACE_MAP_SHARED) == -1) {
        ACE_OS::close(h);
        return MapResult::CannotMap;
    }
    m_pData = static_cast<const unsigned char *>(pMap->addr());
    m_tSize = pMap->size();
    m_pMap.reset(pMap.release());
    m_bMapped = true;
    return MapResult::Mapped;
}

void CMappedFile::Release()
{
    m_pMap.reset();
    m_bMapped = false;
    m_pData = nullptr;
    m_tSize = 0;
}

} // namespace PeptideIndex
