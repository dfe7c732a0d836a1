#ifndef MASS_INDEX_TESTS_MASS2PEPTESTUTIL_H
#define MASS_INDEX_TESTS_MASS2PEPTESTUTIL_H

// Hand-made indexes for the mass-to-peptide tests: a meta file and record
// files holding exactly the masses a test names.

#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/builder/MetaCreater.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/testsupport/OutputCapture.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <string>
#include <vector>

namespace m2ptest {

// Little-endian u32 sequence as bytes.
inline std::string U32s(const std::vector<uint32_t> &vt)
{
    std::string s(4 * vt.size(), '\0');
    for (size_t i = 0; i < vt.size(); ++i)
        PeptideIndex::PutU32LE(reinterpret_cast<unsigned char *>(&s[4 * i]), vt[i]);
    return s;
}

// One dat file of a hand-made index: its records' masses and its range.
struct CDat {
    std::vector<uint32_t> vtMass;
    uint32_t tMinMass = 0, tMaxMass = UINT32_MAX;
};

// Writes "db.Trypsin.<mono|avrg>.meta" and one record file per dat, with
// extended (19-byte) or peptide-only (10-byte) records. Returns the meta name.
inline std::string WriteIndex(const std::string &strDir, const std::vector<CDat> &vDat, bool bMono = true,
                              bool bPep2Pro = true)
{
    PeptideIndex::CMetaCreater meta;
    meta.Load(strDir, "db", "Trypsin");
    meta.SetMultiplier(100000);
    meta.SetMono(bMono);
    meta.SetPep2Pro(bPep2Pro);
    meta.SetIdxNum(static_cast<uint8_t>(vDat.size()));
    uint32_t tTotal = 0;
    const std::string strStem = strDir + "db.Trypsin." + (bMono ? "mono" : "avrg");
    for (size_t d = 0; d < vDat.size(); ++d) {
        PeptideIndex::_META_ITEM item;
        item.tPepSQNum = item.tUniquePepSQNum = static_cast<uint32_t>(vDat[d].vtMass.size());
        item.tMinMass = vDat[d].tMinMass;
        item.tMaxMass = vDat[d].tMaxMass;
        meta.AppendMetaItem(item);
        tTotal += item.tUniquePepSQNum;
        std::vector<unsigned char> vc;
        for (size_t k = 0; k < vDat[d].vtMass.size(); ++k) {
            PeptideIndex::_PEP_INFO_EX rec;
            rec.tMass = vDat[d].vtMass[k];
            rec.tPos = static_cast<uint32_t>(7 * k);
            rec.cLen = 5;
            rec.cDatNum = static_cast<uint8_t>(d);
            if (bPep2Pro) {
                PeptideIndex::AppendPepInfoEx(vc, rec);
            } else {
                PeptideIndex::_PEP_INFO pep;
                pep.tMass = rec.tMass;
                pep.tPos = rec.tPos;
                pep.cLen = rec.cLen;
                PeptideIndex::AppendPepInfo(vc, pep);
            }
        }
        suitetest::WriteFile(strStem + "." + std::to_string(d) + (bPep2Pro ? ".pep.ex.dat" : ".pep.dat"),
                  std::string(vc.begin(), vc.end()));
    }
    meta.SetRPepSQNum(tTotal);
    meta.SetPepSQNum(tTotal);
    suitetest::COutputCapture quiet(suitetest::COutputCapture::EStream::Out);
    meta.WriteMeta();
    return std::string("db.Trypsin.") + (bMono ? "mono" : "avrg") + ".meta";
}

// A whole hand-made mass-to-peptide index, as the writer leaves it: the
// records of each dat file (masses ascending), the meta file with its mass
// counts, and each pair (one idx entry per distinct mass; dat entry e holds
// the dat file's first identifier + e). Returns the meta name.
inline std::string WriteMass2PepIndex(const std::string &strDir, const std::vector<CDat> &vDat)
{
    const std::string strMeta = WriteIndex(strDir, vDat);
    PeptideIndex::CMetaReader written;
    written.Load(strDir, strMeta);
    written.CloseFile();
    PeptideIndex::CMetaCreater meta;
    meta.Load(strDir, "db", "Trypsin");
    meta.SetMetaHead(written.GetMetaHead());
    uint32_t tFirst = 0, tMasses = 0;
    suitetest::COutputCapture quiet(suitetest::COutputCapture::EStream::Out);
    for (size_t d = 0; d < vDat.size(); ++d) {
        std::vector<uint32_t> vtIdx, vtDat;
        const std::vector<uint32_t> &vt = vDat[d].vtMass;
        for (size_t e = 0; e < vt.size(); ++e) {
            if (e == 0 || vt[e] != vt[e - 1]) {
                vtIdx.push_back(vt[e]);
                vtIdx.push_back(static_cast<uint32_t>(e));
            }
            vtDat.push_back(tFirst + static_cast<uint32_t>(e));
        }
        const std::string strStem = strDir + "db.Trypsin.mono." + std::to_string(d);
        suitetest::WriteFile(strStem + ".mass2pep.idx", U32s(vtIdx));
        suitetest::WriteFile(strStem + ".mass2pep.dat", U32s(vtDat));
        meta.WriteMetaItemMass(static_cast<int>(d), static_cast<uint32_t>(vtIdx.size() / 2));
        tFirst += static_cast<uint32_t>(vt.size());
        tMasses += static_cast<uint32_t>(vtIdx.size() / 2);
    }
    meta.WriteTotalMass(tMasses);
    return strMeta;
}

} // namespace m2ptest

#endif
